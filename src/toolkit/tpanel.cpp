/*
 * Draws a bevelled panel with a centred caption. The bevel name is turned into a QFrame style, and
 * that style's contents rectangle then serves both the caption and the placing of aligned
 * children.
 */
#include "toolkit/tpanel.h"

#include "core/errors.h"
#include "toolkit/accessiblerole.h"
#include "toolkit/systemcolors.h"

#include <QPainter>

namespace tivelmar {

TPanel::TPanel(QWidget *parent)
    : QFrame(parent)
{
    readWithRole<TPanel, QAccessible::Pane>(); // a panel, not a frame (the role of windows)
    // The field's default value sets no frame by itself, so it is put through the setter once.
    setBevelOuter(m_bevelOuter);
}

void TPanel::setCaption(const QString &caption)
{
    m_caption = caption;
    setAccessibleName(caption);
    update();
}

void TPanel::setBevelOuter(const QString &bevel)
{
    if (bevel == QLatin1String("bvRaised"))
        setFrameStyle(QFrame::Panel | QFrame::Raised);
    else if (bevel == QLatin1String("bvLowered"))
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
    else if (bevel == QLatin1String("bvNone"))
        setFrameStyle(QFrame::NoFrame);
    else
        throw EReadError(QStringLiteral("Unknown bevel '%1' for %2").arg(bevel, objectName()));
    // Reached only with a known name: an unknown one has thrown by now, with the frame and
    // m_bevelOuter unchanged.
    setLineWidth(1);
    m_bevelOuter = bevel;
}

void TPanel::setColorName(const QString &name)
{
    m_colorName = name;
    setBackgroundColor(*this, name);
}

QRect TPanel::alignArea() const
{
    return contentsRect();
}

void TPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_caption.isEmpty())
        return;
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter, m_caption);
}

} // namespace tivelmar
