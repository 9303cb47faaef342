#include "toolkit/tlabel.h"

namespace tivelmar {

TLabel::TLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::setCaption(const QString &caption)
{
    setText(caption);
}

void TLabel::setFocusControl(QWidget *control)
{
    m_focusControl = control;
}

void TLabel::loaded()
{
    // Sized to its caption in the window's font, keeping the stored top-left corner.
    const QSize hint = sizeHint();
    resize(hint.width(), std::max(height(), hint.height()));
    if (m_focusControl) {
        setBuddy(m_focusControl);
        m_focusControl->setAccessibleName(text().trimmed());
    }
}

} // namespace tivelmar
