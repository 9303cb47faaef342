#include "reports/deflater.h"

#include <libdeflate.h>
#include <memory>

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

namespace {

struct CompressorFree {
    void operator()(libdeflate_compressor *compressor) const { libdeflate_free_compressor(compressor); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

// A fast level: report pages are long runs of a few repeated operators, which deflate well at
// once, and the time goes into the file, not the squeezing. libdeflate does it in a third of
// zlib's time for the same size.
Compressor makeCompressor()
{
    return Compressor(libdeflate_alloc_compressor(1));
}

bool deflateWith(libdeflate_compressor *compressor, QByteArrayView data, QByteArray &into)
{
    if (!compressor)
        return false;
    into.resize(qsizetype(libdeflate_zlib_compress_bound(compressor, size_t(data.size()))));
    const size_t size = libdeflate_zlib_compress(compressor, data.data(), size_t(data.size()), into.data(),
                                                 size_t(into.size()));
    into.resize(qsizetype(size));
    return size > 0;
}

} // namespace

bool Deflater::deflate(QByteArrayView data, QByteArray &into)
{
    return deflateWith(makeCompressor().get(), data, into);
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
    const Compressor compressor = makeCompressor();
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_busy || m_stopping; });
        if (m_stopping)
            return;
        std::string input = std::move(m_input);
        const size_t length = m_length;
        lock.unlock();
        QByteArray output;
        const bool succeeded =
            deflateWith(compressor.get(), QByteArrayView(input.data(), qsizetype(length)), output);
        lock.lock();
        m_input = std::move(input);
        m_output = std::move(output);
        m_succeeded = succeeded;
        m_busy = false;
        m_changed.notify_all();
    }
}

} // namespace tivelmar
