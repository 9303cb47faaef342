#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tivelmar {

/// The objects of a PDF 1.5 file written straight to the file through a buffer: an object is
/// given its number first (so that others can refer to it) and written whenever it is ready.
/// Small objects that come by the thousand (the structure's elements) go into object streams
/// made elsewhere, on another thread if need be (PdfObjectStreams), and handed over whole. The
/// cross-reference stream goes at the end. The file is made under a temporary name beside its
/// path and put in its place by finish(); without finish() it is removed. A new file is its
/// owner's alone; one that is replaced keeps the access it had. Failures throw EReportError
/// naming the path. But for reserveObjectStream() and addObjectStream(), one thread uses it.
class PdfFile {
public:
    explicit PdfFile(const QString &path);
    ~PdfFile();
    PdfFile(const PdfFile &) = delete;
    PdfFile &operator=(const PdfFile &) = delete;

    /// The objects one object stream holds at most.
    static constexpr int objectsPerStream = 1000;

    /// A number for an object written later.
    int reserve();
    /// Numbers for one object stream: objectsPerStream numbers for its objects from the answer
    /// on, then its own. Any thread may ask.
    int reserveObjectStream();
    /// Writes an object of the given number: its dictionary, array or other value as it stands.
    void writeObject(int number, const QByteArray &value);
    /// Hands over an object stream whose numbers came from reserveObjectStream() at first: its
    /// first count objects written, its entries (without << >>, /Length and /Filter) and its
    /// data deflated. Any thread may hand one over; it goes into the file with the next object
    /// written.
    void addObjectStream(int first, int count, QByteArray entries, QByteArray deflated);
    /// Hands over a stream object of a number from reserve(), its data deflated on another
    /// thread (a page's content, while the next pages are laid out): its entries (without << >>,
    /// /Length and /Filter) and data. Any thread may hand one over; it goes into the file with the
    /// next object written.
    void addStream(int number, QByteArray entries, QByteArray deflated);
    /// Writes a stream object: the dictionary's entries (without << >>, /Length and /Filter) and
    /// the data, deflated.
    void writeStream(int number, const QByteArray &entries, QByteArrayView data);
    /// Writes the cross-reference table and the trailer, then renames the file into place. Every
    /// object stream reserved is handed over by then.
    void finish(int root, int info);

    [[noreturn]] void fail(const QString &why) const;

private:
    /// An object stream: its objects' numbers from first, count of them, its own number right
    /// after the block's, where it is in the file.
    struct Packed {
        int first = 0;
        int count = 0;
        qint64 offset = -1;
    };
    /// A stream handed over, waiting for the file's thread to write it: an object stream (its
    /// objects' numbers from first, count of them) or, first -1, the stream object number.
    struct Handed {
        int number = 0;
        int first = -1;
        int count = 0;
        QByteArray entries;
        QByteArray deflated;
    };

    void writeHanded();
    void place(int number);
    void writeDeflated(int number, const QByteArray &entries, QByteArrayView deflated);
    void beginObject(int number);
    void write(QByteArrayView bytes);
    void flush();
    QByteArray crossReferences(int table);

    QString m_path;
    QSaveFile m_file;
    QByteArray m_buffer;
    qint64 m_written = 0;
    std::atomic<int> m_next = 1; // the next object number; 0 is the free head of the table
    // The objects written whole, by number (ascending) and offset; -1 until written.
    std::vector<std::pair<int, qint64>> m_offsets;
    std::vector<Packed> m_packed;
    std::mutex m_handedMutex;
    std::vector<Handed> m_handed; // object streams handed over, not yet in the file
    std::vector<Handed> m_handedSpare;
    QByteArray m_deflated;
};

} // namespace tivelmar
