#include "toolkit/tstatusbar.h"

#include "core/errors.h"
#include "toolkit/accessiblerole.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSizeGrip>

namespace tivelmar {

namespace {

Qt::Alignment alignmentNamed(const QString &name, const QString &owner)
{
    if (name == QLatin1String("taCenter"))
        return Qt::AlignCenter;
    if (name.isEmpty() || name == QLatin1String("taLeftJustify"))
        return Qt::AlignLeft | Qt::AlignVCenter;
    if (name == QLatin1String("taRightJustify"))
        return Qt::AlignRight | Qt::AlignVCenter;
    throw EReadError(QStringLiteral("Unknown alignment '%1' for %2").arg(name, owner));
}
} // namespace

TStatusBar::TStatusBar(QWidget *parent)
    : QWidget(parent)
{
    readWithRole<TStatusBar, QAccessible::StatusBar>(); // its panels are its children
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    layout->addStretch(1);
    layout->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
}

void TStatusBar::setPanels(const QVariantList &panels)
{
    for (QLabel *label : m_labels)
        delete label;
    m_labels.clear();
    auto *row = static_cast<QHBoxLayout *>(layout());
    for (const QVariant &entry : panels) {
        const QVariantMap settings = entry.toMap();
        auto *label = new QLabel(settings.value(QStringLiteral("Text")).toString(), this);
        label->setObjectName(QStringLiteral("%1Panel%2").arg(objectName()).arg(m_labels.size() + 1));
        label->setTextFormat(Qt::PlainText);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(
            alignmentNamed(settings.value(QStringLiteral("Alignment")).toString(), objectName()));
        label->setFixedWidth(settings.value(QStringLiteral("Width")).toInt());
        row->insertWidget(int(m_labels.size()), label);
        m_labels.push_back(label);
    }
    m_panels = panels;
}

QString TStatusBar::panelText(int index) const
{
    return m_labels.at(size_t(index))->text();
}

void TStatusBar::setPanelText(int index, const QString &text)
{
    m_labels.at(size_t(index))->setText(text);
}

} // namespace tivelmar
