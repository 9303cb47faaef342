#include "reports/deflater.h"

#include <libdeflate.h>
#include <memory>

namespace tivelmar {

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
    // One compressor per thread, kept: making one allocates its tables anew each time.
    thread_local const Compressor compressor = makeCompressor();
    return deflateWith(compressor.get(), data, into);
}

} // namespace tivelmar
