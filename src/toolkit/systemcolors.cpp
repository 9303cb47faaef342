/*
 * Turns colour names from window definitions into colours of the application palette and paints
 * widget backgrounds with them. setBackgroundColor resolves its name through systemColor and takes
 * an invalid result as the sign of failure.
 */
#include "toolkit/systemcolors.h"

#include "core/errors.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace tivelmar {

QColor systemColor(const QString &name)
{
    struct Entry {
        const char *name;
        QPalette::ColorRole role;
    };
    // The palette roles that play the parts of the Windows system colours.
    static constexpr Entry entries[] = {
        {"clBtnFace", QPalette::Button},
        {"clBtnText", QPalette::ButtonText},
        {"clWindow", QPalette::Base},
        {"clWindowText", QPalette::WindowText},
        {"cl3DLight", QPalette::Midlight},
        {"clBtnHighlight", QPalette::Light},
        {"clBtnShadow", QPalette::Dark},
        {"clActiveBorder", QPalette::Mid},
        {"clInactiveBorder", QPalette::Midlight},
        {"clHighlight", QPalette::Highlight},
    };
    // Names match exactly, letter case included. The active group is read whichever window has the
    // focus.
    const QPalette palette = QApplication::palette();
    for (const Entry &entry : entries)
        if (name == QLatin1String(entry.name))
            return palette.color(QPalette::Active, entry.role);
    if (name.startsWith(QLatin1Char('#')))
        return QColor(name);
    return {};
}

void setBackgroundColor(QWidget &widget, const QString &name)
{
    // Resolved before the widget is touched, so a throw leaves its palette as it was.
    const QColor color = systemColor(name);
    if (!color.isValid())
        throw EReadError(QStringLiteral("Unknown colour '%1' for %2").arg(name, widget.objectName()));
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, color);
    widget.setPalette(palette);
    // Without this a child widget does not fill itself with its Window colour.
    widget.setAutoFillBackground(true);
}

} // namespace tivelmar
