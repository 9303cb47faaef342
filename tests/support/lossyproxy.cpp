/*
 * Relays bytes between a listening Unix socket and a PostgreSQL server's socket, and reads enough
 * of the client's side of the protocol to notice a COMMIT sent as a simple query. The constructor
 * sets up the socket and then starts a thread; from there run() owns the accepted connections and
 * their partners to the server, and other threads steer it through atomic flags and a wake-up
 * pipe. Server bytes pass as they arrive, client bytes wait until a message is whole. A fault is
 * spent on the first COMMIT that meets it and closes that pair alone.
 */
#include "lossyproxy.h"

#include <QDir>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace tivelmar::test {

namespace {

// Gives a connected descriptor that the caller must close, or -1. The path has to fit in sun_path
// together with its terminating zero, on Linux 107 bytes at most.
int connectTo(const QByteArray &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The caller makes sure that four bytes are there from at. Each goes through quint8 first, because
// a signed char such as 0xFF would otherwise widen to 0xFFFFFFFF and spoil the higher bytes.
quint32 bigEndian32(const QByteArray &bytes, qsizetype at)
{
    return (quint32(quint8(bytes.at(at))) << 24) | (quint32(quint8(bytes.at(at + 1))) << 16) |
           (quint32(quint8(bytes.at(at + 2))) << 8) | quint32(quint8(bytes.at(at + 3)));
}

// One program's connection and the proxy's own to the server.
struct Pair {
    int client = -1;
    int server = -1;
    QByteArray fromClient; // not yet passed on: whole messages go, so a COMMIT is seen whole
    bool started = false;  // the start-up packet (which has no type byte) went by
    // Set once a COMMIT has been passed on: what the server sends next is dropped and the pair
    // closed.
    bool losingAnswer = false;
    bool closed = false;
    void close()
    {
        if (client >= 0)
            ::close(client);
        if (server >= 0)
            ::close(server);
        // A closed pair stays in the list until the end of the turn; with -1 here a second close()
        // does nothing, instead of closing a descriptor number that has been given out again.
        client = server = -1;
        closed = true;
    }
};

// send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a peer that has gone
// into a false result; without it SIGPIPE would end the whole test program.
bool sendAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

} // namespace

LossyProxy::LossyProxy(const QString &serverFolder, int port)
    : m_serverPath(QDir(serverFolder).filePath(QStringLiteral(".s.PGSQL.%1").arg(port)).toLocal8Bit())
{
    const QByteArray path =
        QDir(m_dir.path()).filePath(QStringLiteral(".s.PGSQL.%1").arg(port)).toLocal8Bit();
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 || ::pipe(m_wakeUp) != 0) {
        ::close(m_listener);
        m_listener = -1;
        return;
    }
    // Started last, since run() uses the listener and the pipe from its first turn. After a
    // failure above there is no thread, and the destructor has nothing to join.
    m_thread = std::thread(&LossyProxy::run, this);
}

LossyProxy::~LossyProxy()
{
    if (m_thread.joinable()) {
        m_stopping = true;
        const char byte = 0;
        // Wakes poll() at once; otherwise the thread might see m_stopping only when its wait of
        // 1000 ms runs out.
        [[maybe_unused]] const ssize_t written = ::write(m_wakeUp[1], &byte, 1);
        m_thread.join();
    }
    // Closed only after the join, as the thread polls these descriptors until it ends.
    for (const int fd : {m_listener, m_wakeUp[0], m_wakeUp[1]})
        if (fd >= 0)
            ::close(fd);
}

void LossyProxy::run()
{
    std::vector<Pair> pairs;
    char buffer[65536];
    while (!m_stopping) {
        // Rebuilt each turn because pairs come and go. The listener and the pipe take places 0 and
        // 1, so pair i has its client at 2 + 2i and its server at 3 + 2i: pair 1 is at 4 and 5.
        std::vector<pollfd> watched{{m_listener, POLLIN, 0}, {m_wakeUp[0], POLLIN, 0}};
        for (const Pair &pair : pairs) {
            watched.push_back({pair.client, POLLIN, 0});
            watched.push_back({pair.server, POLLIN, 0});
        }
        if (::poll(watched.data(), nfds_t(watched.size()), 1000) <= 0)
            continue;
        // A connection accepted now was not polled yet: it is read from at the next turn.
        const size_t polled = pairs.size();
        if (watched[0].revents & POLLIN) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            // While refusing, the client is still accepted and then closed, so it sees its
            // connection end rather than wait in the queue.
            const int server = client >= 0 && !m_refusing ? connectTo(m_serverPath) : -1;
            if (server < 0) {
                if (client >= 0)
                    ::close(client);
            } else {
                Pair pair;
                pair.client = client;
                pair.server = server;
                pairs.push_back(pair);
            }
        }
        for (size_t i = 0; i < polled; ++i) {
            Pair &pair = pairs[i];
            const short fromClient = watched[2 + 2 * i].revents;
            const short fromServer = watched[3 + 2 * i].revents;
            // The server's side comes first: answers polled in the same turn as a COMMIT go out
            // before the code below marks the pair as losing its answer.
            if (fromServer & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = ::recv(pair.server, buffer, sizeof buffer, 0);
                if (got <= 0 || pair.losingAnswer) {
                    // The server answered the COMMIT: it has committed; the program never hears so.
                    if (pair.losingAnswer)
                        m_happened = true;
                    pair.close();
                    continue;
                }
                if (!sendAll(pair.client, buffer, got)) {
                    pair.close();
                    continue;
                }
            }
            if (fromClient & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = ::recv(pair.client, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    pair.close();
                    continue;
                }
                pair.fromClient.append(buffer, got);
                // Pass on each whole message, looking at simple queries on the way.
                while (true) {
                    // Once started, a message is a type byte and a four-byte length that counts
                    // itself but not the type. The query COMMIT has length 4 + 6 + 1 = 11 with its
                    // closing zero, so 12 bytes are taken. Before that there is no type byte and
                    // the length stands at 0.
                    const qsizetype header = pair.started ? 5 : 4;
                    if (pair.fromClient.size() < header)
                        break;
                    const qsizetype length =
                        bigEndian32(pair.fromClient, header - 4) + (pair.started ? 1 : 0);
                    if (pair.fromClient.size() < length)
                        break;
                    const QByteArray message = pair.fromClient.left(length);
                    pair.fromClient.remove(0, length);
                    if (!pair.started) {
                        // An encryption request (answered with one byte) comes before the start-up packet.
                        const quint32 code = bigEndian32(message, 4);
                        // After either request the client sends another packet without a type
                        // byte, so started stays false and the four-byte header holds for that one
                        // too.
                        pair.started = code != 80877103 && code != 80877104;
                    }
                    // The text begins after the type and the length; blanks before it and its case
                    // do not matter, so " commit;" counts. A COMMIT sent through the extended
                    // protocol passes unnoticed.
                    const bool commit = pair.started && message.at(0) == 'Q' &&
                                        message.mid(5).trimmed().toUpper().startsWith("COMMIT");
                    // Read once, so that both checks below act on the same fault even if arm() is
                    // called meanwhile.
                    const auto fault = Fault(m_fault.load());
                    if (commit && fault == Fault::LoseCommit) {
                        // Disarmed and reported before the close: a program that connects again
                        // can commit, and a test that sees the connection drop already finds
                        // faultHappened() true.
                        m_fault = int(Fault::None);
                        m_happened = true;
                        pair.close();
                        break;
                    }
                    if (!sendAll(pair.server, message.constData(), message.size())) {
                        pair.close();
                        break;
                    }
                    if (commit && fault == Fault::LoseCommitAnswer) {
                        m_fault = int(Fault::None);
                        // Only now has the whole COMMIT been sent to the server. m_happened waits
                        // until the server's side reacts.
                        pair.losingAnswer = true;
                    }
                }
            }
        }
        // Removed only after the loop, whose indexes must keep matching the places in watched.
        std::erase_if(pairs, [](const Pair &pair) { return pair.closed; });
    }
    for (Pair &pair : pairs)
        pair.close();
}

} // namespace tivelmar::test
