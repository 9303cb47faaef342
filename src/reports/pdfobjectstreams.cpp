/*
 * Collects small objects into blocks of consecutive numbers and turns each block into one
 * compressed object stream for the PDF file. A number is reserved first and its value written
 * later, in any order. A block is packed and dropped once its last value arrives; finish() packs
 * those left partly filled, so it must run before the file's own finish().
 */
#include "reports/pdfobjectstreams.h"

#include "reports/deflater.h"
#include "reports/pdffile.h"

#include <algorithm>
#include <charconv>

namespace tivelmar {

PdfObjectStreams::PdfObjectStreams(PdfFile &file)
    : m_file(file)
{}

int PdfObjectStreams::reserve()
{
    // Only the newest block gives out numbers; older ones may stay open, waiting for values.
    if (m_blocks.empty() || m_blocks.back().handedOut == PdfFile::objectsPerStream) {
        Block &block = m_blocks.emplace_back();
        block.first = m_file.reserveObjectStream();
        block.objects.reserve(PdfFile::objectsPerStream);
    }
    Block &block = m_blocks.back();
    return block.first + block.handedOut++;
}

void PdfObjectStreams::write(int number, std::string_view value)
{
    const auto block = std::find_if(m_blocks.begin(), m_blocks.end(), [&](const Block &open) {
        return number >= open.first && number < open.first + open.handedOut;
    });
    if (block == m_blocks.end())
        m_file.fail(QStringLiteral("object %1 was never reserved").arg(number));
    // Notes where the value starts, since values lie in the order they were written.
    block->objects.emplace_back(number, block->values.size());
    block->values.append(value);
    // The line break marks the value's end for pack(), so a value must not contain one itself.
    block->values += '\n';
    if (++block->written == PdfFile::objectsPerStream) {
        pack(*block);
        m_blocks.erase(block);
    }
}

void PdfObjectStreams::finish()
{
    for (Block &block : m_blocks)
        pack(block);
    m_blocks.clear();
}

void PdfObjectStreams::pack(Block &block)
{
    if (block.written != block.handedOut)
        m_file.fail(QStringLiteral("an object of %1 to %2 was never written")
                        .arg(block.first)
                        .arg(block.first + block.handedOut));
    if (block.written == 0)
        return;
    // The stream's index, each object's number and place, in the order of the numbers: an
    // object's place in the stream is its number's in the block.
    std::sort(block.objects.begin(), block.objects.end());
    m_data.clear();
    char digits[24];
    size_t place = 0;
    // Values of 10 and 20 bytes for objects 5 and 6 give the index "5 0 6 11 ", the line break
    // being counted.
    for (const auto &[number, at] : block.objects) {
        m_data.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, number).ptr - digits));
        m_data += ' ';
        m_data.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, place).ptr - digits));
        m_data += ' ';
        place += block.values.find('\n', at) + 1 - at;
    }
    // /First is the index's length, so it is taken before the values are appended.
    QByteArray entries = " /Type /ObjStm /N " + QByteArray::number(block.written) + " /First " +
                         QByteArray::number(qulonglong(m_data.size()));
    for (const auto &[number, at] : block.objects)
        m_data.append(block.values, at, block.values.find('\n', at) + 1 - at);
    QByteArray deflated;
    if (!Deflater::deflate(m_data, deflated))
        m_file.fail(QStringLiteral("its contents could not be compressed"));
    m_file.addObjectStream(block.first, block.written, std::move(entries), std::move(deflated));
}

} // namespace tivelmar
