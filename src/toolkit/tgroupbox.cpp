#include "toolkit/tgroupbox.h"

#include "toolkit/systemcolors.h"

namespace tivelmar {

TGroupBox::TGroupBox(QWidget *parent)
    : QGroupBox(parent)
{}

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

} // namespace tivelmar
