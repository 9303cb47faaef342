/*
 * Lays out a row of labels and a size grip by hand. setPanels rebuilds the labels and their
 * designed widths from the settings, and placePanels computes every position afresh from those
 * widths, the bar's size and the labels' size hints. It runs after new panels, a resize or a new
 * text. m_labels and m_widths run in step, one entry for each panel.
 */
#include "toolkit/tstatusbar.h"

#include "core/errors.h"
#include "toolkit/accessiblerole.h"

#include <QLabel>
#include <QSizeGrip>
#include <algorithm>
#include <numeric>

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

// The gap between panels and the room above them.
constexpr int panelGap = 2;
constexpr int panelTop = 2;
} // namespace

TStatusBar::TStatusBar(QWidget *parent)
    : QWidget(parent)
{
    readWithRole<TStatusBar, QAccessible::StatusBar>(); // its panels are its children
    m_grip = new QSizeGrip(this);
}

void TStatusBar::setPanels(const QVariantList &panels)
{
    for (QLabel *label : m_labels)
        delete label;
    m_labels.clear();
    m_widths.clear();
    for (const QVariant &entry : panels) {
        const QVariantMap settings = entry.toMap();
        auto *label = new QLabel(settings.value(QStringLiteral("Text")).toString(), this);
        label->setObjectName(QStringLiteral("%1Panel%2").arg(objectName()).arg(m_labels.size() + 1));
        label->setTextFormat(Qt::PlainText);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(
            alignmentNamed(settings.value(QStringLiteral("Alignment")).toString(), objectName()));
        m_widths.push_back(settings.value(QStringLiteral("Width")).toInt());
        m_labels.push_back(label);
        // A child added to a parent that is already visible stays hidden until it is shown itself.
        label->show();
    }
    m_panels = panels;
    placePanels();
}

void TStatusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanels();
}

void TStatusBar::placePanels()
{
    const QSize grip = m_grip->sizeHint();
    m_grip->setGeometry(width() - grip.width(), height() - grip.height(), grip.width(), grip.height());
    const int count = int(m_labels.size());
    // One gap is counted for each panel, so the last panel is kept apart from the grip as well.
    const int room = width() - grip.width() - panelGap * count;
    const int designed = std::accumulate(m_widths.begin(), m_widths.end(), 0);
    // What each panel can give up and keep its text whole.
    std::vector<int> spare(m_labels.size());
    for (int i = 0; i < count; ++i)
        spare[size_t(i)] = std::max(0, m_widths[size_t(i)] - m_labels[size_t(i)]->sizeHint().width());
    const int slack = std::accumulate(spare.begin(), spare.end(), 0);
    const int over = std::max(0, designed - room);
    int x = 0;
    for (int i = 0; i < count; ++i) {
        const int designedWidth = m_widths[size_t(i)];
        int panelWidth = designedWidth;
        // Widths 100 and 200 with texts of 80 and 120 can spare 20 and 80, a slack of 100. When 50
        // pixels are lacking, the panels give up 10 and 40 and become 90 and 160 wide. The product
        // is taken in 64 bits so that it cannot overflow.
        if (over > 0 && over <= slack)
            panelWidth -= int(qint64(over) * spare[size_t(i)] / slack);
        else if (over > slack) // too narrow even for the texts: each panel in proportion
            panelWidth = int(qint64(std::max(0, room)) * designedWidth / std::max(1, designed));
        m_labels[size_t(i)]->setGeometry(x, panelTop, panelWidth, height() - panelTop);
        x += panelWidth + panelGap;
    }
}

QString TStatusBar::panelText(int index) const
{
    // An index out of range, a negative one included, makes at() throw std::out_of_range.
    return m_labels.at(size_t(index))->text();
}

void TStatusBar::setPanelText(int index, const QString &text)
{
    m_labels.at(size_t(index))->setText(text);
    placePanels(); // a longer text may take back room another panel gave up
}

} // namespace tivelmar
