/*
 * Cuts a TrueType font down to the glyphs in use while each glyph keeps its number. make checks
 * the tables it depends on, follows composite glyphs to find the outlines they need, then builds
 * glyf and loca together, since the offsets in one describe the bytes of the other. The table
 * directory precedes the data, so its offsets are worked out ahead. The checksum in head is filled
 * in last because it covers the finished file.
 */
#include "reports/truetypesubset.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>

namespace tivelmar::truetypesubset {

namespace {

// A read that would pass the end gives 0.
quint16 read16(const QByteArray &data, qsizetype at)
{
    return at + 2 <= data.size() ? qFromBigEndian<quint16>(data.constData() + at) : 0;
}

quint32 read32(const QByteArray &data, qsizetype at)
{
    return at + 4 <= data.size() ? qFromBigEndian<quint32>(data.constData() + at) : 0;
}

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

// Adds the data up as big-endian 32-bit words, wrapping on overflow. A short last word is filled
// with zeros, so 5 bytes count as two words and the padding between tables does not change a sum.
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

// The glyphs a composite glyph is put together from.
std::vector<quint16> components(const QByteArray &glyph)
{
    std::vector<quint16> parts;
    // A negative contour count marks a composite glyph, whose component records start after the
    // 10-byte glyph header. Simple and empty glyphs have no parts.
    if (glyph.size() < 10 || qint16(read16(glyph, 0)) >= 0)
        return parts;
    constexpr quint16 argsAreWords = 0x0001, haveScale = 0x0008, moreComponents = 0x0020,
                      haveXYScale = 0x0040, haveTwoByTwo = 0x0080;
    qsizetype at = 10;
    for (;;) {
        if (at + 4 > glyph.size())
            break;
        const quint16 flags = read16(glyph, at);
        parts.push_back(read16(glyph, at + 2));
        // A record's length depends on its flags: 0x0029 means word arguments, one scale and more
        // to come, so 4 + 4 + 2 = 10 bytes to the next record.
        at += 4 + ((flags & argsAreWords) ? 4 : 2);
        if (flags & haveScale)
            at += 2;
        else if (flags & haveXYScale)
            at += 4;
        else if (flags & haveTwoByTwo)
            at += 8;
        if (!(flags & moreComponents))
            break;
    }
    return parts;
}

} // namespace

QByteArray make(const TableSource &tables, const std::vector<bool> &usedGlyphs)
{
    QByteArray head = tables("head");
    const QByteArray maxp = tables("maxp");
    const QByteArray loca = tables("loca");
    const QByteArray glyf = tables("glyf");
    if (head.size() < 54 || maxp.size() < 6 || loca.isEmpty() || glyf.isEmpty())
        return {};
    const int glyphCount = read16(maxp, 4);
    const bool longOffsets = read16(head, 50) != 0;
    if (loca.size() < (glyphCount + 1) * (longOffsets ? 4 : 2))
        return {};
    // A glyph ends where the next one begins, so loca has one entry more than there are glyphs.
    // Short offsets are stored halved: 150 stands for byte 300. A range that runs backwards or
    // past the end of glyf counts as empty.
    const auto glyphRange = [&](int glyph) -> std::pair<quint32, quint32> {
        const quint32 from = longOffsets ? read32(loca, glyph * 4) : read16(loca, glyph * 2) * 2u;
        const quint32 to = longOffsets ? read32(loca, (glyph + 1) * 4) : read16(loca, (glyph + 1) * 2) * 2u;
        if (from > to || to > quint32(glyf.size()))
            return {0, 0};
        return {from, to};
    };

    // The glyphs asked for, glyph 0, and every glyph their composites name, however deep.
    std::vector<bool> kept(size_t(glyphCount), false);
    std::vector<int> pending{0};
    for (size_t glyph = 0; glyph < usedGlyphs.size() && glyph < kept.size(); ++glyph)
        if (usedGlyphs[glyph])
            pending.push_back(int(glyph));
    while (!pending.empty()) {
        const int glyph = pending.back();
        pending.pop_back();
        // A composite may name a number beyond the font's last glyph, and parts can be shared;
        // skipping glyphs already kept also ends the walk if composites name each other.
        if (glyph >= glyphCount || kept[size_t(glyph)])
            continue;
        kept[size_t(glyph)] = true;
        const auto [from, to] = glyphRange(glyph);
        for (const quint16 part : components(glyf.mid(from, to - from)))
            pending.push_back(part);
    }

    QByteArray newGlyf;
    QByteArray newLoca;
    newLoca.reserve((glyphCount + 1) * 4);
    for (int glyph = 0; glyph < glyphCount; ++glyph) {
        // Dropped glyphs get an offset too, equal to the next glyph's, which makes them empty
        // without shifting any glyph number.
        append32(newLoca, quint32(newGlyf.size()));
        if (!kept[size_t(glyph)])
            continue;
        const auto [from, to] = glyphRange(glyph);
        newGlyf.append(glyf.constData() + from, to - from);
        while (newGlyf.size() % 4)
            newGlyf.append('\0');
    }
    append32(newLoca, quint32(newGlyf.size()));
    // The new offsets are long ones, and the file's checksum is worked out again below.
    head[50] = 0;
    head[51] = 1;
    // The file checksum field has to be zero while head's own checksum and the file's are summed.
    std::memset(head.data() + 8, 0, 4);

    struct Table {
        std::array<char, 4> tag;
        QByteArray data;
    };
    std::vector<Table> out;
    const auto keep = [&](const char *tag, QByteArray data) {
        if (!data.isEmpty())
            out.push_back({{tag[0], tag[1], tag[2], tag[3]}, std::move(data)});
    };
    keep("cvt ", tables("cvt "));
    keep("fpgm", tables("fpgm"));
    keep("glyf", newGlyf);
    keep("head", head);
    keep("hhea", tables("hhea"));
    keep("hmtx", tables("hmtx"));
    keep("loca", newLoca);
    keep("maxp", maxp);
    keep("prep", tables("prep"));
    std::sort(out.begin(), out.end(),
              [](const Table &a, const Table &b) { return std::memcmp(a.tag.data(), b.tag.data(), 4) < 0; });

    const auto tableCount = quint16(out.size());
    // The directory's search fields come from the largest power of two within the table count: 9
    // tables give 8 and 3, so 128, 3 and 16 are written.
    quint16 power = 1, log = 0;
    while (power * 2 <= tableCount) {
        power *= 2;
        ++log;
    }
    QByteArray font;
    append32(font, 0x00010000);
    append16(font, tableCount);
    append16(font, quint16(power * 16));
    append16(font, log);
    append16(font, quint16(tableCount * 16 - power * 16));
    // Data starts after the 12-byte header and 16 bytes per table, at 156 for 9 tables. Offsets
    // advance by padded lengths, which must match the padding written below, while each entry
    // records the unpadded length.
    quint32 offset = 12 + 16 * quint32(tableCount);
    for (const Table &table : out) {
        font.append(table.tag.data(), 4);
        append32(font, checksum(table.data));
        append32(font, offset);
        append32(font, quint32(table.data.size()));
        offset += quint32((table.data.size() + 3) & ~qsizetype(3));
    }
    qsizetype headAt = 0;
    for (const Table &table : out) {
        if (std::memcmp(table.tag.data(), "head", 4) == 0)
            headAt = font.size();
        font.append(table.data);
        while (font.size() % 4)
            font.append('\0');
    }
    // With this value in place, the whole file sums to the constant 0xB1B0AFBA that the TrueType
    // format prescribes.
    qToBigEndian<quint32>(0xB1B0AFBA - checksum(font), font.data() + headAt + 8);
    return font;
}

} // namespace tivelmar::truetypesubset
