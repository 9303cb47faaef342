#include "reports/fontsubset.h"

#include <QtEndian>
#include <hb-subset.h>
#include <memory>

namespace tivelmar::fontsubset {

namespace {

// What a PDF reader needs of a TrueType font it is given: outlines, metrics and hinting. The
// character map and the layout tables are left out, the file's text refers to glyphs.
constexpr const char *keptTables[] = {"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"};

void append16(QByteArray &data, quint16 value)
{
    const char bytes[2] = {char(value >> 8), char(value)};
    data.append(bytes, 2);
}

void append32(QByteArray &data, quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    data.append(bytes, 4);
}

quint32 checksum(const QByteArray &data)
{
    quint32 sum = 0;
    for (qsizetype at = 0; at < data.size(); at += 4) {
        quint32 word = 0;
        for (int i = 0; i < 4; ++i)
            word = (word << 8) | quint8(at + i < data.size() ? data.at(at + i) : 0);
        sum += word;
    }
    return sum;
}

// A font file of the tables given (in the order of their tags, as the format wants), for the
// subsetter to read: the font as Qt holds it offers its tables one by one, not its file.
QByteArray fontFile(const TableSource &tables)
{
    std::vector<std::pair<const char *, QByteArray>> present;
    for (const char *tag : keptTables) {
        QByteArray table = tables(tag);
        if (!table.isEmpty())
            present.emplace_back(tag, std::move(table));
    }
    const auto count = quint16(present.size());
    quint16 power = 1, exponent = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++exponent;
    }
    QByteArray file;
    append32(file, 0x00010000);
    append16(file, count);
    append16(file, quint16(power * 16));
    append16(file, exponent);
    append16(file, quint16(count * 16 - power * 16));
    quint32 offset = 12 + 16 * quint32(count);
    for (const auto &[tag, table] : present) {
        file.append(tag, 4);
        append32(file, checksum(table));
        append32(file, offset);
        append32(file, quint32(table.size()));
        offset += (quint32(table.size()) + 3) & ~3u;
    }
    for (const auto &[tag, table] : present) {
        file.append(table);
        file.append((4 - table.size() % 4) % 4, '\0');
    }
    return file;
}

template <typename T, void (*destroy)(T *)> struct Releaser {
    void operator()(T *object) const { destroy(object); }
};
template <typename T, void (*destroy)(T *)> using Owned = std::unique_ptr<T, Releaser<T, destroy>>;

} // namespace

QByteArray make(const TableSource &tables, const std::vector<quint32> &glyphs)
{
    if (tables("glyf").isEmpty() || tables("loca").isEmpty())
        return {};
    const QByteArray file = fontFile(tables);
    const Owned<hb_blob_t, hb_blob_destroy> blob(
        hb_blob_create(file.constData(), uint(file.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    const Owned<hb_face_t, hb_face_destroy> face(hb_face_create(blob.get(), 0));
    const Owned<hb_subset_input_t, hb_subset_input_destroy> input(hb_subset_input_create_or_fail());
    if (!input)
        return {};
    hb_set_t *kept = hb_subset_input_glyph_set(input.get());
    hb_set_add(kept, 0);
    for (const quint32 glyph : glyphs)
        hb_set_add(kept, glyph);
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    const Owned<hb_face_t, hb_face_destroy> subset(hb_subset_or_fail(face.get(), input.get()));
    if (!subset)
        return {};
    const Owned<hb_blob_t, hb_blob_destroy> made(hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char *data = hb_blob_get_data(made.get(), &length);
    return QByteArray(data, qsizetype(length));
}

} // namespace tivelmar::fontsubset
