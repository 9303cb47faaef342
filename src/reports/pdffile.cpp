#include "reports/pdffile.h"

#include "core/diskspace.h"
#include "reports/deflater.h"
#include "reports/reporterror.h"

#include <QFileInfo>
#include <cstdio>
#include <sys/stat.h>

namespace tivelmar {

namespace {
constexpr qsizetype bufferSize = 256 * 1024;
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
    write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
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

void PdfFile::settle()
{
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
    settle();
    for (size_t number = 1; number < m_offsets.size(); ++number)
        if (m_offsets[number] < 0)
            fail(QStringLiteral("object %1 was never written").arg(number));
    const qint64 table = m_written + m_buffer.size();
    write("xref\n0 ");
    write(QByteArray::number(qulonglong(m_offsets.size())));
    write("\n0000000000 65535 f \n");
    char entry[21];
    for (size_t number = 1; number < m_offsets.size(); ++number) {
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(m_offsets[number]));
        write(QByteArrayView(entry, 20));
    }
    write("trailer\n<< /Size ");
    write(QByteArray::number(qulonglong(m_offsets.size())));
    write(" /Root ");
    write(QByteArray::number(root));
    write(" 0 R /Info ");
    write(QByteArray::number(info));
    write(" 0 R >>\nstartxref\n");
    write(QByteArray::number(table));
    write("\n%%EOF\n");
    flush();
    if (!m_file.commit())
        fail(m_file.errorString());
}

} // namespace tivelmar
