#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace tivelmar {

/// Deflates one stream at a time (zlib's format, at a fast level, by libdeflate) on a thread of its own, so
/// that the thread that hands a stream over goes on meanwhile.
class Deflater {
public:
    Deflater();
    ~Deflater();
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    /// Deflates data on the calling thread; false when zlib refuses.
    static bool deflate(QByteArrayView data, QByteArray &into);

    /// Starts deflating the first length bytes of memory. Only one stream at a time: wait()
    /// for one before starting the next.
    void start(std::string memory, size_t length);
    /// Waits for the stream started last; false when it could not be deflated. spent gets the
    /// stream's memory back, to fill again.
    bool wait(QByteArray &deflated, std::string &spent);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_input;
    size_t m_length = 0;
    QByteArray m_output;
    bool m_busy = false;
    bool m_succeeded = true;
    bool m_stopping = false;
    std::thread m_thread; // last: it starts once everything above is there
};

} // namespace tivelmar
