#pragma once

#include <QByteArray>
#include <string>
#include <string_view>
#include <vector>

namespace tivelmar {

class PdfFile;

/// Small objects that come by the thousand (the structure's elements) packed into object
/// streams of a file: numbers come in blocks, each block one object stream, so that nothing is
/// kept for an object once its stream is complete. A complete stream is deflated on the calling
/// thread, which may be other than the file's, and handed to the file whole. One thread uses it.
class PdfObjectStreams {
public:
    explicit PdfObjectStreams(PdfFile &file);
    PdfObjectStreams(const PdfObjectStreams &) = delete;
    PdfObjectStreams &operator=(const PdfObjectStreams &) = delete;

    /// A number for an object written later by write().
    int reserve();
    /// Writes an object (not a stream) whose number came from reserve().
    void write(int number, std::string_view value);
    /// Hands over the streams not complete yet: every number handed out is written by then.
    void finish();

private:
    /// The numbers of one object stream, handed out from first on, and its objects as written.
    struct Block {
        int first = 0;
        int handedOut = 0;
        int written = 0;
        std::vector<std::pair<int, size_t>> objects; // number, place in values
        std::string values;
    };

    void pack(Block &block);

    PdfFile &m_file;
    std::vector<Block> m_blocks; // open: not every number handed out is written yet
    std::string m_data;          // the memory of the stream packed last, to fill again
};

} // namespace tivelmar
