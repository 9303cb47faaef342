#pragma once

#include <QByteArray>
#include <functional>
#include <vector>

namespace tivelmar {

/// Makes a TrueType font program holding only some glyphs of a font, for embedding in a PDF.
/// Glyph numbers stay as they are: the glyphs not kept are left empty, the kept ones keep their
/// outlines (with the glyphs a composite glyph is made of) and every metric and hinting table
/// the font had (head, hhea, maxp, hmtx, cvt, fpgm, prep). Glyph 0 is always kept.
namespace truetypesubset {

/// A table of the font by its four-letter tag ("glyf", "cvt "); empty when the font has none.
using TableSource = std::function<QByteArray(const char *tag)>;

/// The subset font program, or an empty array when the font has no TrueType outlines (a
/// PostScript-flavoured font) or its tables do not hold together.
QByteArray make(const TableSource &tables, const std::vector<bool> &usedGlyphs);

} // namespace truetypesubset

} // namespace tivelmar
