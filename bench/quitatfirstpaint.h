#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

namespace tivelmar::bench {

/// Installed on the application, ends it once a main window has painted for the first time: the
/// end of a start, as a person sees it. Header only, so that a program linking nothing but Qt
/// Widgets can use it.
class QuitAtFirstPaint : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_quitting) {
            if (auto *window = qobject_cast<QMainWindow *>(watched); window && window->isWindow()) {
                m_quitting = true;
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
        }
        return false;
    }

private:
    bool m_quitting = false;
};

} // namespace tivelmar::bench
