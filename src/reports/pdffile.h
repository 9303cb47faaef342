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
    /// Writes an object of the given number: its dictionary, array or other value as it stands.
    void writeObject(int number, const QByteArray &value);
    /// Writes an object that is not a stream into an object stream, packed with others; a full
    /// object stream is deflated aside (on a thread of its own) while the caller goes on.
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
    void settle();
    void settlePack();
    void writePack();
    void writeDeflated(int number, const QByteArray &entries, QByteArrayView deflated);
    void beginObject(int number);
    void write(QByteArrayView bytes);
    void flush();

    QString m_path;
    QSaveFile m_file;
    QByteArray m_buffer;
    qint64 m_written = 0;
    std::vector<qint64> m_offsets{0}; // by object number; 0 is the free head of the table
    QByteArray m_deflated;
    std::unique_ptr<Deflater> m_deflater;
    int m_asideNumber = 0; // the stream being deflated aside, 0 when none
    QByteArray m_asideEntries;
    QByteArray m_asideDeflated;
    std::string m_spent;
    // The object stream being filled: its objects' numbers and places, and their values.
    std::vector<std::pair<int, qsizetype>> m_packedObjects;
    std::string m_packed;
    std::unique_ptr<Deflater> m_packDeflater;
    int m_packNumber = 0; // the object stream being deflated aside, 0 when none
    QByteArray m_packEntries;
    QByteArray m_packDeflated;
    std::string m_packSpent;
};

} // namespace tivelmar
