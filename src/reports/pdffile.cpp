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
// Objects an object stream holds: its index of them stays short, its data deflate well.
constexpr int objectsPerPack = 1000;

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
    throw EReportError(
        QStringLiteral("The file \"%1\" cannot be written: %2").arg(m_path, diskspace::writeFailure(m_path, why)));
}

int PdfFile::reserve()
{
    m_offsets.emplace_back(m_next, -1);
    return m_next++;
}

int PdfFile::reservePacked()
{
    if (m_blocks.empty() || m_blocks.back().handedOut == objectsPerPack) {
        m_blocks.emplace_back().first = m_next;
        m_next += objectsPerPack;
    }
    Block &block = m_blocks.back();
    return block.first + block.handedOut++;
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

void PdfFile::beginObject(int number)
{
    settle(); // the stream deflated aside goes first
    const auto at = std::lower_bound(m_offsets.begin(), m_offsets.end(), std::pair(number, qint64(-1)));
    if (at == m_offsets.end() || at->first != number)
        fail(QStringLiteral("object %1 was never reserved").arg(number));
    at->second = m_written + m_buffer.size();
    write(QByteArray::number(number));
    write(" 0 obj\n");
}

void PdfFile::writeObject(int number, const QByteArray &value)
{
    beginObject(number);
    write(value);
    write("\nendobj\n");
}

void PdfFile::writePacked(int number, std::string_view value)
{
    const auto block = std::find_if(m_blocks.begin(), m_blocks.end(), [&](const Block &open) {
        return number >= open.first && number < open.first + open.handedOut;
    });
    if (block == m_blocks.end())
        fail(QStringLiteral("object %1 was never reserved").arg(number));
    block->objects.emplace_back(number, block->values.size());
    block->values.append(value);
    block->values += '\n';
    if (++block->written == objectsPerPack) {
        writePack(*block);
        m_blocks.erase(block);
    }
}

void PdfFile::writePack(Block &block)
{
    if (block.written != block.handedOut)
        fail(QStringLiteral("an object of %1 to %2 was never written")
                 .arg(block.first)
                 .arg(block.first + block.handedOut));
    if (block.written == 0)
        return;
    settlePack();
    const int stream = reserve();
    // The stream's index, each object's number and place, in the order of the numbers: an
    // object's place in the stream is its number's in the block.
    std::sort(block.objects.begin(), block.objects.end());
    std::string data = std::move(m_packSpent);
    data.clear();
    char digits[24];
    size_t place = 0;
    for (const auto &[number, at] : block.objects) {
        data.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, number).ptr - digits));
        data += ' ';
        data.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, place).ptr - digits));
        data += ' ';
        place += block.values.find('\n', at) + 1 - at;
    }
    m_packEntries = " /Type /ObjStm /N " + QByteArray::number(block.written) + " /First " +
                    QByteArray::number(qulonglong(data.size()));
    for (const auto &[number, at] : block.objects)
        data.append(block.values, at, block.values.find('\n', at) + 1 - at);
    if (!m_packDeflater)
        m_packDeflater = std::make_unique<Deflater>();
    const size_t length = data.size();
    m_packDeflater->start(std::move(data), length);
    m_packNumber = stream;
    m_packed.push_back({block.first, block.written, stream});
}

void PdfFile::writeStream(int number, const QByteArray &entries, QByteArrayView data)
{
    if (!Deflater::deflate(data, m_deflated))
        fail(QStringLiteral("its contents could not be compressed"));
    writeDeflated(number, entries, m_deflated);
}

std::string PdfFile::writeStreamAside(int number, QByteArray entries, std::string memory, size_t length)
{
    settle();
    if (!m_deflater)
        m_deflater = std::make_unique<Deflater>();
    m_deflater->start(std::move(memory), length);
    m_asideNumber = number;
    m_asideEntries = std::move(entries);
    return std::move(m_spent);
}

void PdfFile::settlePack()
{
    if (m_packNumber == 0)
        return;
    const int number = std::exchange(m_packNumber, 0);
    if (!m_packDeflater->wait(m_packDeflated, m_packSpent))
        fail(QStringLiteral("its contents could not be compressed"));
    writeDeflated(number, m_packEntries, m_packDeflated);
}

void PdfFile::settle()
{
    settlePack();
    if (m_asideNumber == 0)
        return;
    const int number = std::exchange(m_asideNumber, 0);
    if (!m_deflater->wait(m_asideDeflated, m_spent))
        fail(QStringLiteral("its contents could not be compressed"));
    writeDeflated(number, m_asideEntries, m_asideDeflated);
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
    std::vector<char> chunk;
    Entry before{};
    const auto add = [&](const Entry &now, bool last) {
        chunk.push_back(2);
        for (int i = 0; i < entryBytes; ++i)
            chunk.push_back(char(quint8(now[size_t(i)] - before[size_t(i)])));
        before = now;
        if (chunk.size() < 64 * 1024 && !last)
            return;
        zip.next_in = reinterpret_cast<Bytef *>(chunk.data());
        zip.avail_in = uInt(chunk.size());
        int status = Z_OK;
        do {
            char out[16 * 1024];
            zip.next_out = reinterpret_cast<Bytef *>(out);
            zip.avail_out = sizeof out;
            status = deflate(&zip, last ? Z_FINISH : Z_NO_FLUSH);
            deflated.append(out, qsizetype(sizeof out - zip.avail_out));
        } while (zip.avail_out == 0 || (last && status != Z_STREAM_END));
        chunk.clear();
    };
    auto regular = m_offsets.cbegin();
    auto packed = m_packed.cbegin();
    for (int number = 0; number < m_next; ++number) {
        Entry now = entry(0, 0, number == 0 ? 0xffff : 0);
        if (regular != m_offsets.cend() && regular->first == number) {
            now = entry(1, quint64(number == table ? m_written + m_buffer.size() : regular->second), 0);
            ++regular;
        } else {
            while (packed != m_packed.cend() && number >= packed->first + objectsPerPack)
                ++packed;
            if (packed != m_packed.cend() && number >= packed->first &&
                number < packed->first + packed->count)
                now = entry(2, quint64(packed->stream), quint64(number - packed->first));
        }
        add(now, number + 1 == m_next);
    }
    deflateEnd(&zip);
    return deflated;
}

void PdfFile::finish(int root, int info)
{
    for (Block &block : m_blocks)
        writePack(block);
    m_blocks.clear();
    settle();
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
                  " /Type /XRef /Size " + QByteArray::number(m_next) +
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
