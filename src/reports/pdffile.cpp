#include "reports/pdffile.h"

#include "reports/deflater.h"
#include "reports/reporterror.h"

#include <QFileInfo>
#include <array>
#include <charconv>
#include <sys/stat.h>

namespace tivelmar {

namespace {
constexpr qsizetype bufferSize = 256 * 1024;
// Objects an object stream holds: its index of them stays short, its data deflate well.
constexpr size_t objectsPerPack = 1000;
// An object in an object stream stands in the table of offsets as this, less its stream's
// number times 1024 and its place in it.
constexpr qint64 packedMark = -2;
constexpr qint64 packSlots = 1024;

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
    throw EReportError(QStringLiteral("The file \"%1\" cannot be written: %2").arg(m_path, why));
}

int PdfFile::reserve()
{
    m_offsets.push_back(-1);
    return int(m_offsets.size() - 1);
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
    m_offsets.at(size_t(number)) = m_written + m_buffer.size();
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
    m_packedObjects.emplace_back(number, qsizetype(m_packed.size()));
    m_packed.append(value);
    m_packed += '\n';
    if (m_packedObjects.size() >= objectsPerPack - 1)
        writePack();
}

void PdfFile::writePack()
{
    if (m_packedObjects.empty())
        return;
    settlePack();
    const int stream = reserve();
    // The stream's index, each object's number and place, then the objects.
    std::string data = std::move(m_packSpent);
    data.clear();
    char digits[24];
    for (size_t i = 0; i < m_packedObjects.size(); ++i) {
        const auto &[number, place] = m_packedObjects[i];
        data.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, number).ptr - digits));
        data += ' ';
        data.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, place).ptr - digits));
        data += ' ';
        m_offsets.at(size_t(number)) = packedMark - (qint64(stream) * packSlots + qint64(i));
    }
    m_packEntries = " /Type /ObjStm /N " + QByteArray::number(qulonglong(m_packedObjects.size())) +
                    " /First " + QByteArray::number(qulonglong(data.size()));
    data.append(m_packed);
    if (!m_packDeflater)
        m_packDeflater = std::make_unique<Deflater>();
    const size_t length = data.size();
    m_packDeflater->start(std::move(data), length);
    m_packNumber = stream;
    m_packedObjects.clear();
    m_packed.clear();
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

void PdfFile::finish(int root, int info)
{
    writePack();
    settle();
    for (size_t number = 1; number < m_offsets.size(); ++number)
        if (m_offsets[number] == -1)
            fail(QStringLiteral("object %1 was never written").arg(number));
    // The cross-reference stream: for each object its kind (1 at an offset, 2 in an object
    // stream), then the offset or the stream's number, then the place in that stream.
    const int table = reserve();
    m_offsets.at(size_t(table)) = m_written + m_buffer.size();
    // Each entry goes as its difference from the one before (the PNG "up" predictor): entries
    // of one object stream differ in their last byte only, and deflate to next to nothing.
    QByteArray entries(qsizetype(m_offsets.size()) * (entryBytes + 1), Qt::Uninitialized);
    Entry before{};
    char *out = entries.data();
    for (size_t number = 0; number < m_offsets.size(); ++number) {
        const qint64 offset = m_offsets[number];
        Entry now;
        if (number == 0)
            now = entry(0, 0, 0xffff);
        else if (offset >= 0)
            now = entry(1, quint64(offset), 0);
        else
            now = entry(2, quint64((packedMark - offset) / packSlots),
                        quint64((packedMark - offset) % packSlots));
        *out++ = 2;
        for (int i = 0; i < entryBytes; ++i)
            *out++ = char(quint8(now[size_t(i)] - before[size_t(i)]));
        before = now;
    }
    if (m_offsets[size_t(table)] > 0xffffffffLL)
        fail(QStringLiteral("it would be larger than 4 GB"));
    writeStream(table,
                " /Type /XRef /Size " + QByteArray::number(qulonglong(m_offsets.size())) +
                    " /W [1 4 2] /DecodeParms << /Predictor 12 /Columns 7 >> /Root " +
                    QByteArray::number(root) + " 0 R /Info " + QByteArray::number(info) + " 0 R",
                entries);
    write("startxref\n");
    write(QByteArray::number(m_offsets[size_t(table)]));
    write("\n%%EOF\n");
    flush();
    if (!m_file.commit())
        fail(m_file.errorString());
}

} // namespace tivelmar
