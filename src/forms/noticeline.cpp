/*
 * Shows a passing message across the foot of its parent widget and hides it by a single-shot
 * timer.
 */
#include "forms/noticeline.h"

namespace tivelmar {

namespace {
constexpr int shownMs = 8000;
}

NoticeLine::NoticeLine(QWidget *area)
    : QLabel(area)
{
    setObjectName(QStringLiteral("NoticeLine"));
    setAccessibleName(QStringLiteral("Status"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setMargin(2);
    hide();
    m_hide.setSingleShot(true);
    m_hide.setInterval(shownMs);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
}

void NoticeLine::say(const QString &text)
{
    setText(text);
    adjustSize();
    const QWidget *area = parentWidget();
    setFixedWidth(area->width());
    move(0, area->height() - height());
    show();
    raise();
    // Starting a running timer restarts it, so a new text gets its full 8 seconds.
    m_hide.start();
}

} // namespace tivelmar
