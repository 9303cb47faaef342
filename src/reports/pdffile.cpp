#include "reports/pdffile.h"

#include "core/diskspace.h"
#include "reports/deflater.h"
#include "reports/reporterror.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <charconv>
#include <sys/stat.h>
#include <zlib.h>

namespace tivelmar {

namespace {
constexpr qsizetype bufferSize = 256 * 1024;

// One entry of the cross-reference stream: its kind, 4 bytes of offset or stream, 2 of
// generation or place.
constexpr int entryBytes = 7;
using Entry = std::array<quint8, entryBytes>;

Entry entry(quint8 kind, quint64 field, quint64 place)
{
    return {kind,          quint8(field >> 24), quint8(field >> 16), quint8(field >> 8),
            quint8(field), quint8(place >> 8),  quint8(place)};
}
} // namespace

PdfFile::PdfFile(const QString &path)
    : m_path(path)
    , m_file(path)
{
    const bool replacing = QFileInfo::exists(path);
    if (!m_file.open(QIODevice::WriteOnly))
        fail(m_file.errorString());
    // A report lists students' personal data: a new file is the user's alone. One that is
    // replaced keeps the access it was given.
    if (!replacing && ::fchmod(m_file.handle(), S_IRUSR | S_IWUSR) != 0)
        fail(QStringLiteral("its access could not be limited to its owner"));
    m_buffer.reserve(bufferSize + 64 * 1024);
    // The binary comment tells a reader that the file holds more than text.
    write("%PDF-1.5\n%\xe2\xe3\xcf\xd3\n");
}

PdfFile::~PdfFile()
{
    m_file.cancelWriting(); // nothing of an unfinished file stays
}

void PdfFile::fail(const QString &why) const
{
    throw EReportError(QStringLiteral("The file \"%1\" cannot be written: %2")
                           .arg(m_path, diskspace::writeFailure(m_path, why)));
}

int PdfFile::reserve()
{
    // Only this thread adds numbers here, each higher than the one before.
    const int number = m_next++;
    m_offsets.emplace_back(number, -1);
    return number;
}

int PdfFile::reserveObjectStream()
{
    return m_next.fetch_add(objectsPerStream + 1);
}

void PdfFile::addObjectStream(int first, int count, QByteArray entries, QByteArray deflated)
{
    const std::lock_guard lock(m_handedMutex);
    m_handed.push_back({first + objectsPerStream, first, count, std::move(entries), std::move(deflated)});
}

void PdfFile::addStream(int number, QByteArray entries, QByteArray deflated)
{
    const std::lock_guard lock(m_handedMutex);
    m_handed.push_back({number, -1, 0, std::move(entries), std::move(deflated)});
}

void PdfFile::write(QByteArrayView bytes)
{
    m_buffer.append(bytes);
    if (m_buffer.size() >= bufferSize)
        flush();
}

void PdfFile::flush()
{
    if (m_buffer.isEmpty())
        return;
    if (m_file.write(m_buffer) != m_buffer.size())
        fail(m_file.errorString());
    m_written += m_buffer.size();
    m_buffer.clear();
}

void PdfFile::place(int number)
{
    const auto at = std::lower_bound(m_offsets.begin(), m_offsets.end(), std::pair(number, qint64(-1)));
    if (at == m_offsets.end() || at->first != number)
        fail(QStringLiteral("object %1 was never reserved").arg(number));
    at->second = m_written + m_buffer.size();
}

void PdfFile::beginObject(int number)
{
    writeHanded(); // the streams handed over go first
    place(number);
    write(QByteArray::number(number));
    write(" 0 obj\n");
}

void PdfFile::writeObject(int number, const QByteArray &value)
{
    beginObject(number);
    write(value);
    write("\nendobj\n");
}

void PdfFile::writeHanded()
{
    {
        const std::lock_guard lock(m_handedMutex);
        if (m_handed.empty())
            return;
        m_handed.swap(m_handedSpare);
    }
    for (Handed &handed : m_handedSpare) {
        if (handed.first < 0)
            place(handed.number);
        else
            m_packed.push_back({handed.first, handed.count, m_written + m_buffer.size()});
        write(QByteArray::number(handed.number));
        write(" 0 obj\n<<");
        write(handed.entries);
        write(" /Filter /FlateDecode /Length ");
        write(QByteArray::number(handed.deflated.size()));
        write(" >>\nstream\n");
        write(handed.deflated);
        write("\nendstream\nendobj\n");
    }
    m_handedSpare.clear();
}

void PdfFile::writeStream(int number, const QByteArray &entries, QByteArrayView data)
{
    if (!Deflater::deflate(data, m_deflated))
        fail(QStringLiteral("its contents could not be compressed"));
    writeDeflated(number, entries, m_deflated);
}

void PdfFile::writeDeflated(int number, const QByteArray &entries, QByteArrayView deflated)
{
    beginObject(number);
    write("<<");
    write(entries);
    write(" /Filter /FlateDecode /Length ");
    write(QByteArray::number(deflated.size()));
    write(" >>\nstream\n");
    write(deflated);
    write("\nendstream\nendobj\n");
}

QByteArray PdfFile::crossReferences(int table)
{
    // For each object its kind (0 free, 1 at an offset, 2 in an object stream), then the offset
    // or the stream's number, then the place in that stream; each entry as its difference from
    // the one before (the PNG "up" predictor), so that the entries of one object stream, alike
    // but for their last byte, deflate to next to nothing. Deflated as they are made: nothing is
    // kept for each object.
    z_stream zip{};
    if (deflateInit(&zip, 1) != Z_OK)
        fail(QStringLiteral("its contents could not be compressed"));
    QByteArray deflated;
    // Rows of the predictor's tag and an entry's differences, deflated a chunk at a time.
    constexpr size_t rowBytes = entryBytes + 1;
    std::array<quint8, 8192 * rowBytes> chunk;
    size_t filled = 0;
    Entry before{};
    const auto add = [&](const Entry &now, bool last) {
        quint8 *const row = chunk.data() + filled;
        row[0] = 2;
        for (size_t i = 0; i < entryBytes; ++i)
            row[i + 1] = quint8(now[i] - before[i]);
        before = now;
        filled += rowBytes;
        if (filled < chunk.size() && !last)
            return;
        zip.next_in = chunk.data();
        zip.avail_in = uInt(filled);
        int status = Z_OK;
        do {
            char out[16 * 1024];
            zip.next_out = reinterpret_cast<Bytef *>(out);
            zip.avail_out = sizeof out;
            status = deflate(&zip, last ? Z_FINISH : Z_NO_FLUSH);
            deflated.append(out, qsizetype(sizeof out - zip.avail_out));
        } while (zip.avail_out == 0 || (last && status != Z_STREAM_END));
        filled = 0;
    };
    // Object streams are handed over as they are complete, not in the order of their numbers.
    std::sort(m_packed.begin(), m_packed.end(),
              [](const Packed &one, const Packed &other) { return one.first < other.first; });
    auto regular = m_offsets.cbegin();
    auto packed = m_packed.cbegin();
    const int next = m_next;
    for (int number = 0; number < next; ++number) {
        Entry now = entry(0, 0, number == 0 ? 0xffff : 0);
        if (regular != m_offsets.cend() && regular->first == number) {
            now = entry(1, quint64(number == table ? m_written + m_buffer.size() : regular->second), 0);
            ++regular;
        } else {
            while (packed != m_packed.cend() && number > packed->first + objectsPerStream)
                ++packed;
            if (packed != m_packed.cend() && number >= packed->first) {
                if (number == packed->first + objectsPerStream)
                    now = entry(1, quint64(packed->offset), 0);
                else if (number < packed->first + packed->count)
                    now =
                        entry(2, quint64(packed->first + objectsPerStream), quint64(number - packed->first));
            }
        }
        add(now, number + 1 == next);
    }
    deflateEnd(&zip);
    return deflated;
}

void PdfFile::finish(int root, int info)
{
    writeHanded();
    for (const auto &[number, offset] : m_offsets)
        if (offset < 0 && number != 0)
            fail(QStringLiteral("object %1 was never written").arg(number));
    const int table = reserve();
    const qint64 at = m_written + m_buffer.size();
    if (at > 0xffffffffLL)
        fail(QStringLiteral("it would be larger than 4 GB"));
    const QByteArray entries = crossReferences(table);
    m_offsets.back().second = at;
    writeDeflated(table,
                  " /Type /XRef /Size " + QByteArray::number(m_next.load()) +
                      " /W [1 4 2] /DecodeParms << /Predictor 12 /Columns 7 >> /Root " +
                      QByteArray::number(root) + " 0 R /Info " + QByteArray::number(info) + " 0 R",
                  entries);
    write("startxref\n");
    write(QByteArray::number(at));
    write("\n%%EOF\n");
    flush();
    if (!m_file.commit())
        fail(m_file.errorString());
}

} // namespace tivelmar
