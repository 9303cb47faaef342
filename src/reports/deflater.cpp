#include "reports/deflater.h"

#include <zlib.h>

namespace tivelmar {

Deflater::Deflater()
    : m_thread([this] { run(); })
{}

Deflater::~Deflater()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool Deflater::deflate(QByteArrayView data, QByteArray &into)
{
    // A fast level: report pages are long runs of a few repeated operators, which deflate well
    // at once, and the time goes into the file, not the squeezing.
    uLongf size = compressBound(uLong(data.size()));
    into.resize(qsizetype(size));
    if (compress2(reinterpret_cast<Bytef *>(into.data()), &size, reinterpret_cast<const Bytef *>(data.data()),
                  uLong(data.size()), 1) != Z_OK)
        return false;
    into.resize(qsizetype(size));
    return true;
}

void Deflater::start(std::string memory, size_t length)
{
    {
        const std::lock_guard lock(m_mutex);
        m_input = std::move(memory);
        m_length = length;
        m_busy = true;
    }
    m_changed.notify_all();
}

bool Deflater::wait(QByteArray &deflated, std::string &spent)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
    deflated.swap(m_output);
    spent.swap(m_input);
    return m_succeeded;
}

void Deflater::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_busy || m_stopping; });
        if (m_stopping)
            return;
        std::string input = std::move(m_input);
        const size_t length = m_length;
        lock.unlock();
        QByteArray output;
        const bool succeeded = deflate(QByteArrayView(input.data(), qsizetype(length)), output);
        lock.lock();
        m_input = std::move(input);
        m_output = std::move(output);
        m_succeeded = succeeded;
        m_busy = false;
        m_changed.notify_all();
    }
}

} // namespace tivelmar
