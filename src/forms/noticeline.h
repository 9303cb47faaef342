#pragma once

#include <QLabel>
#include <QTimer>

namespace tivelmar {

/// A short line at the foot of a window (its status line): says what changed under the window
/// without a box that would take the person's keys, and goes after a few seconds.
class NoticeLine : public QLabel {
    Q_OBJECT

public:
    /// Over area (the window's client area), which owns it.
    explicit NoticeLine(QWidget *area);
    void say(const QString &text);

private:
    QTimer m_hide;
};

} // namespace tivelmar
