#pragma once

#include <QByteArray>
#include <QString>

namespace tivelmar::projectlimits {

/// What a report project may hold; a file past any of them is refused before it is read, so a
/// damaged or hostile file costs a moment, never minutes or the memory of the desk.
constexpr qint64 maxFileBytes = 4 * 1024 * 1024;
constexpr int maxNesting = 32;         ///< objects and lists inside each other
constexpr qint64 maxTextBytes = 65536; ///< one text value (UTF-8 bytes)
constexpr int maxElements = 10000;     ///< elements of all reports of the project together

/// Throws EReportError naming the file unless its size is within the limit.
void checkFileSize(qint64 bytes, const QString &fileName);
/// One pass over the JSON text: throws EReportError naming the file, the limit and the line when
/// the text is too large, nests too deep or holds a text value that is too long.
void checkText(const QByteArray &text, const QString &fileName);
/// Throws EReportError naming the file and the place when a report's filter nests parentheses and
/// NOT deeper than a filter may (FilterExpression::maxNesting).
void checkFilter(const QString &filter, const QString &fileName, const QString &place);
/// Throws EReportError naming the file and the place when one element more passes the limit.
void checkElementCount(int elements, const QString &fileName, const QString &place);

} // namespace tivelmar::projectlimits
