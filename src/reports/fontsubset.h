#pragma once

#include <QByteArray>
#include <functional>
#include <vector>

namespace tivelmar {

/// Makes a TrueType font program holding only some glyphs of a font, for embedding in a PDF,
/// by HarfBuzz's subsetter. Glyph numbers stay as they are (the file's text refers to the
/// font's own), the glyphs not kept are left empty; the kept ones keep their outlines, with the
/// glyphs a composite glyph is made of, and the font's metrics and hinting. Glyph 0 is always
/// kept.
namespace fontsubset {

/// A table of the font by its four-letter tag ("glyf", "cvt "); empty when the font has none.
using TableSource = std::function<QByteArray(const char *tag)>;

/// The subset font program, or an empty array when the font has no TrueType outlines (a
/// PostScript-flavoured font) or the subsetter refuses its tables.
QByteArray make(const TableSource &tables, const std::vector<quint32> &glyphs);

} // namespace fontsubset

} // namespace tivelmar
