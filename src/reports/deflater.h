#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tivelmar {

/// Deflates a PDF stream in zlib's format, at a fast level, by libdeflate, on the calling thread
/// (the report's structure thread deflates the pages while the next ones are laid out).
class Deflater {
public:
    Deflater() = delete;

    /// Deflates data into into; false when the stream cannot be deflated.
    static bool deflate(QByteArrayView data, QByteArray &into);
};

} // namespace tivelmar
