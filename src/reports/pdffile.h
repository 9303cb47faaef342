#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tivelmar {

class Deflater;

/// The objects of a PDF 1.5 file written straight to the file through a buffer: an object is
/// given its number first (so that others can refer to it) and written whenever it is ready;
/// small objects that come by the thousand (the structure's elements) are packed into deflated
/// object streams. The cross-reference stream goes at the end. The file is made under a temporary name
/// beside its path and put in its place by finish(); without finish() it is removed. A new file
/// is its owner's alone; one that is replaced keeps the access it had. Failures throw
/// EReportError naming the path.
class PdfFile {
public:
    explicit PdfFile(const QString &path);
    ~PdfFile();
    PdfFile(const PdfFile &) = delete;
    PdfFile &operator=(const PdfFile &) = delete;

    /// A number for an object written later.
    int reserve();
    /// A number for an object written later by writePacked(). Such numbers come in blocks, each
    /// block one object stream, so that the file keeps nothing for each of them.
    int reservePacked();
    /// Writes an object of the given number: its dictionary, array or other value as it stands.
    void writeObject(int number, const QByteArray &value);
    /// Writes an object (not a stream) whose number came from reservePacked() into its object
    /// stream; a complete object stream is deflated aside (on a thread of its own) while the
    /// caller goes on.
    void writePacked(int number, std::string_view value);
    /// Writes a stream object: the dictionary's entries (without << >>, /Length and /Filter) and
    /// the data, deflated.
    void writeStream(int number, const QByteArray &entries, QByteArrayView data);
    /// Writes a stream object as writeStream() does, the data deflated on a thread of its own
    /// while the caller goes on (laying out the next page); it is in the file by the next write.
    /// The data are the first length bytes of memory; answers the memory of a stream written
    /// before, to fill again.
    std::string writeStreamAside(int number, QByteArray entries, std::string memory, size_t length);
    /// Writes the cross-reference table and the trailer, then renames the file into place.
    void finish(int root, int info);

    [[noreturn]] void fail(const QString &why) const;

private:
    /// The numbers of one object stream, handed out from first on, and its objects as written.
    struct Block {
        int first = 0;
        int handedOut = 0;
        int written = 0;
        std::vector<std::pair<int, size_t>> objects; // number, place in values
        std::string values;
    };
    /// A block written: its numbers from first, count of them, in the object stream stream.
    struct Packed {
        int first = 0;
        int count = 0;
        int stream = 0;
    };

    void settle();
    void settlePack();
    void writePack(Block &block);
    void writeDeflated(int number, const QByteArray &entries, QByteArrayView deflated);
    void beginObject(int number);
    void write(QByteArrayView bytes);
    void flush();
    QByteArray crossReferences(int table);

    QString m_path;
    QSaveFile m_file;
    QByteArray m_buffer;
    qint64 m_written = 0;
    int m_next = 1; // the next object number; 0 is the free head of the table
    // The objects written whole, by number (ascending) and offset; -1 until written.
    std::vector<std::pair<int, qint64>> m_offsets;
    std::vector<Block> m_blocks; // open: not every number handed out is written yet
    std::vector<Packed> m_packed;
    QByteArray m_deflated;
    std::unique_ptr<Deflater> m_deflater;
    int m_asideNumber = 0; // the stream being deflated aside, 0 when none
    QByteArray m_asideEntries;
    QByteArray m_asideDeflated;
    std::string m_spent;
    std::unique_ptr<Deflater> m_packDeflater;
    int m_packNumber = 0; // the object stream being deflated aside, 0 when none
    QByteArray m_packEntries;
    QByteArray m_packDeflated;
    std::string m_packSpent;
};

} // namespace tivelmar
