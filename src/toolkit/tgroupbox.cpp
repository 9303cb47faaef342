#include "toolkit/tgroupbox.h"

#include "toolkit/systemcolors.h"

#include <QPainter>

namespace tivelmar {

TGroupBox::TGroupBox(QWidget *parent)
    : QGroupBox(parent)
{}

void TGroupBox::setCaption(const QString &caption)
{
    m_caption = caption;
    setAccessibleName(caption.trimmed());
    update();
}

void TGroupBox::setColorName(const QString &name)
{
    m_colorName = name;
    setBackgroundColor(*this, name);
}

QRect TGroupBox::alignArea() const
{
    const int captionHeight = fontMetrics().height();
    return QRect(2, captionHeight, width() - 4, height() - captionHeight - 2);
}

void TGroupBox::paintEvent(QPaintEvent *)
{
    // The etched line: a shadow line with a highlight line one pixel below and to the right,
    // both drawn against the box's own colour so that they show on any of them.
    QPainter painter(this);
    const QColor face = palette().color(QPalette::Window);
    const QColor shadow = face.darker(175);
    const QColor highlight = face.lightness() > 230 ? face.lighter(110) : face.lighter(145);
    const QFontMetrics metrics = fontMetrics();
    const int lineTop = metrics.height() / 2;
    const QRect frame(0, lineTop, width() - 2, height() - lineTop - 2);
    painter.setPen(shadow);
    painter.drawRect(frame);
    painter.setPen(highlight);
    painter.drawRect(frame.translated(1, 1));
    painter.setPen(shadow);
    painter.drawLine(frame.topRight(), frame.bottomRight());
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());

    // The caption sits on the top line, its blanks included, over the box's colour.
    if (m_caption.isEmpty())
        return;
    const int captionLeft = 8;
    const QRect caption(captionLeft, 0, metrics.horizontalAdvance(m_caption), metrics.height());
    painter.fillRect(caption, face);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_caption);
}

} // namespace tivelmar
