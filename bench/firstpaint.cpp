/*
 * Measures a program's first paint from outside, through a private X server. The constructor
 * starts Xvfb, connects to it and asks to hear of windows being mapped; run then starts the
 * program, watches each mapped window for damage and stops the clock at the first damage event.
 * The runs share one connection and count any window on the screen, so they must follow one
 * another, and each clears up its events before the next.
 */
#include "firstpaint.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

extern char **environ;

namespace tivelmar::bench {

struct FirstPaintTimer::X {
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    uint8_t damageEvent = 0;
    ~X()
    {
        if (connection)
            xcb_disconnect(connection);
    }
};

namespace {

// Answers the child's process id, or 0 when it cannot be started. The given variables go in front
// of the inherited environment.
pid_t spawn(const QStringList &arguments, const QList<QByteArray> &environment)
{
    std::vector<QByteArray> bytes;
    for (const QString &argument : arguments)
        bytes.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> env(environment.begin(), environment.end());
    // The caller's own display settings are left out, so that the child cannot end up on the
    // user's screen or another Qt platform.
    for (char **e = environ; *e; ++e)
        if (!QByteArray(*e).startsWith("DISPLAY=") && !QByteArray(*e).startsWith("QT_QPA_PLATFORM="))
            env.emplace_back(*e);
    std::vector<char *> envp;
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

} // namespace

FirstPaintTimer::FirstPaintTimer()
    : m_x(std::make_unique<X>())
{
    // A display number no other program of the machine is likely to hold.
    for (int number = 90 + getpid() % 100; number < 400 && !m_x->connection; number += 7) {
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            continue;
        m_display = QStringLiteral(":%1").arg(number);
        m_server = spawn({QStringLiteral("Xvfb"), m_display, QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                         {});
        if (m_server == 0)
            return;
        // Xvfb needs a moment before it accepts connections: 200 tries 25 ms apart give it about
        // five seconds.
        for (int attempt = 0; attempt < 200 && !m_x->connection; ++attempt) {
            QThread::msleep(25);
            xcb_connection_t *connection = xcb_connect(m_display.toLatin1().constData(), nullptr);
            if (xcb_connection_has_error(connection)) {
                // xcb_connect answers an object even on failure, and that has to be released too.
                xcb_disconnect(connection);
                continue;
            }
            m_x->connection = connection;
        }
        if (!m_x->connection) {
            ::kill(pid_t(m_server), SIGKILL);
            ::waitpid(pid_t(m_server), nullptr, 0);
            // Back to 0, so that the destructor does not signal a process already waited for.
            m_server = 0;
        }
    }
    if (!m_x->connection)
        return;
    xcb_connection_t *c = m_x->connection;
    m_x->root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage || !damage->present) {
        xcb_disconnect(c);
        // A null connection is what makes valid() false; the server still runs and is ended by the
        // destructor.
        m_x->connection = nullptr;
        return;
    }
    // The X server assigns extension event numbers at run time, so run needs this base to
    // recognize damage events.
    m_x->damageEvent = damage->first_event;
    // The Damage extension expects the client to agree on a version before its other requests.
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    // Every window mapped on the screen is told of.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, m_x->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
}

FirstPaintTimer::~FirstPaintTimer()
{
    m_x.reset();
    // Process id 0 would make kill signal this benchmark's own process group.
    if (m_server) {
        ::kill(pid_t(m_server), SIGTERM);
        ::waitpid(pid_t(m_server), nullptr, 0);
    }
}

bool FirstPaintTimer::valid() const
{
    return m_x && m_x->connection;
}

ChildRun FirstPaintTimer::run(const QString &program, const QStringList &arguments)
{
    ChildRun result;
    if (!valid())
        return result;
    xcb_connection_t *c = m_x->connection;
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = spawn(QStringList{program} + arguments,
                            {"DISPLAY=" + m_display.toLatin1(), QByteArray("QT_QPA_PLATFORM=xcb")});
    if (pid == 0)
        return result;
    std::vector<xcb_damage_damage_t> damages;
    bool painted = false;
    const int fd = xcb_get_file_descriptor(c);
    while (!painted && timer.elapsed() < 60'000) {
        xcb_generic_event_t *event = xcb_poll_for_event(c);
        if (!event) {
            // poll returns as soon as the server sends something, so the 100 ms do not round the
            // measured time; they only limit how late an ended child is noticed.
            pollfd wait{fd, POLLIN, 0};
            ::poll(&wait, 1, 100);
            // A child found here is already reaped, so the kill and wait4 below must not be
            // reached.
            if (::waitpid(pid, nullptr, WNOHANG) == pid)
                return result; // ended before it painted
            continue;
        }
        // The top bit only marks events sent by another client and is no part of the type.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            // The first pixels drawn into the window from now on are its first paint.
            const auto *mapped = reinterpret_cast<xcb_map_notify_event_t *>(event);
            const xcb_damage_damage_t damage = xcb_generate_id(c);
            // At this level a window reports once, when its damage goes from empty to non-empty.
            xcb_damage_create(c, damage, mapped->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            // Requests wait in xcb's buffer until flushed; a delay here could miss the first
            // paint.
            xcb_flush(c);
            damages.push_back(damage);
        } else if (type == m_x->damageEvent + XCB_DAMAGE_NOTIFY) {
            result.seconds = timer.nsecsElapsed() / 1e9;
            painted = true;
        }
        free(event);
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    for (const xcb_damage_damage_t damage : damages)
        xcb_damage_destroy(c, damage);
    xcb_flush(c);
    // What the killed program's windows still send is of no later run.
    while (xcb_generic_event_t *event = xcb_poll_for_event(c))
        free(event);
    result.peakMegabytes = usage.ru_maxrss / 1024.0;
    // The child was killed on purpose, so its wait status says nothing; 0 tells timedMs that the
    // paint was seen.
    result.exitCode = painted ? 0 : -1;
    if (!painted)
        result.seconds = -1;
    return result;
}

} // namespace tivelmar::bench
