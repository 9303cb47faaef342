#include "engines/postgres/socketwait.h"

#include "core/eventwait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <poll.h>

namespace tivelmar::socketwait {

namespace {

// Long enough for nearly every answer of a server at hand, short enough not to be seen.
constexpr int blockingMs = 15;

bool ready(int socket, bool forWriting, int timeoutMs)
{
    pollfd descriptor{socket, short(forWriting ? POLLOUT : POLLIN), 0};
    int rc;
    do {
        rc = ::poll(&descriptor, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    // An error or a hang-up on the socket is for libpq to read and report.
    return rc != 0;
}

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(qBound<qint64>(0, deadline.remainingTime(), qint64(std::numeric_limits<int>::max())));
}

} // namespace

namespace {

bool onApplicationThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

// Lets the person's input reach one window during a wait (its Cancel), and no other.
class InputOnlyTo : public QObject {
public:
    explicit InputOnlyTo(QObject *window)
        : m_window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputOnlyTo() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (!isUserInput(event->type()))
            return false;
        for (QObject *object = receiver; object; object = object->parent())
            if (object == m_window)
                return false;
        return true; // held back: the windows stay as they are while the statement waits
    }

private:
    QObject *m_window;
};

// Runs the event loop without user input (but for the window of long work, when there is one)
// until the timer ends it or stop() says to.
void runEvents(QDeadlineTimer deadline, const std::function<bool()> &stop, QObject *wakeUp)
{
    // What the loop runs meanwhile knows that a statement waits (see EventWait).
    const EventWait waiting;
    QObject *inputTarget = EventWait::inputTarget();
    const std::unique_ptr<InputOnlyTo> inputFilter =
        inputTarget ? std::make_unique<InputOnlyTo>(inputTarget) : nullptr;
    const auto flags = inputTarget ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    QEventLoop loop;
    if (wakeUp)
        QObject::connect(static_cast<QSocketNotifier *>(wakeUp), &QSocketNotifier::activated, &loop,
                         [&loop] { loop.quit(); });
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&loop] { loop.quit(); });
    while (!deadline.hasExpired()) {
        timer.start(remainingMs(deadline));
        loop.exec(flags);
        if (stop())
            return;
    }
}

} // namespace

void pause(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    if (!onApplicationThread()) {
        QThread::msleep(qMax(0, milliseconds));
        return;
    }
    runEvents(
        deadline, [] { return false; }, nullptr);
}

bool wait(int socket, bool forWriting, QDeadlineTimer deadline)
{
    if (ready(socket, forWriting, qMin(blockingMs, remainingMs(deadline))))
        return true;
    if (!onApplicationThread()) {
        while (!deadline.hasExpired())
            if (ready(socket, forWriting, qMin(1000, remainingMs(deadline))))
                return true;
        return false;
    }
    QSocketNotifier notifier(qintptr(socket), forWriting ? QSocketNotifier::Write : QSocketNotifier::Read);
    bool isReady = false;
    runEvents(
        deadline, [&] { return isReady = ready(socket, forWriting, 0); }, &notifier);
    return isReady;
}

} // namespace tivelmar::socketwait
