#pragma once

#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

namespace tivelmar::test {

/// Stands between the program and a PostgreSQL server's Unix socket, passing every byte on, and
/// on demand loses what a broken network would: the answer to the next COMMIT (the server has
/// committed, the program never hears so), or the COMMIT itself (the server never sees it); the
/// connection is closed either way. It may also refuse new connections for a while (a server out
/// of reach). Runs on a thread of its own.
class LossyProxy {
public:
    enum class Fault { None, LoseCommitAnswer, LoseCommit };

    /// serverFolder: the folder of the server's socket; port: its port number (the socket's name).
    LossyProxy(const QString &serverFolder, int port);
    ~LossyProxy();
    LossyProxy(const LossyProxy &) = delete;
    LossyProxy &operator=(const LossyProxy &) = delete;

    bool isListening() const { return m_listener >= 0; }
    /// The folder of the proxy's socket (same port number), for host= in a connection string.
    QString socketFolder() const { return m_dir.path(); }
    /// What happens to the next COMMIT that passes.
    void arm(Fault fault) { m_fault = int(fault); }
    /// Whether the armed fault has happened since.
    bool faultHappened() const { return m_happened; }
    void refuseConnections(bool refuse) { m_refusing = refuse; }

private:
    void run();

    QTemporaryDir m_dir;
    QByteArray m_serverPath;
    int m_listener = -1;
    int m_wakeUp[2] = {-1, -1};
    std::atomic<int> m_fault{0};
    std::atomic<bool> m_happened{false};
    std::atomic<bool> m_refusing{false};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace tivelmar::test
