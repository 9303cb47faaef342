/*
 * Stops a report project that is too large, too deep or too full by throwing an EReportError that
 * names it. checkFileSize and checkText work on sizes and raw bytes, so they can run before a JSON
 * parser has built anything. checkFilter and checkElementCount take single values while the
 * project is being read, with the place the caller has reached.
 */
#include "reports/projectlimits.h"

#include "data/filterexpression.h"
#include "reports/projectreader.h"
#include "reports/reporterror.h"

namespace tivelmar::projectlimits {

namespace {

[[noreturn]] void refuse(const QString &fileName, const QString &why)
{
    throw EReportError(QStringLiteral("The report project \"%1\" is refused: %2").arg(fileName, why));
}

QString lineOf(const QByteArray &text, qsizetype offset)
{
    // Counts lines from the start of the text again, which is affordable because it runs just
    // once, on the way to a throw.
    return QStringLiteral("line %1").arg(projectreader::lineAndColumn(text, offset).first);
}

} // namespace

void checkFileSize(qint64 bytes, const QString &fileName)
{
    if (bytes > maxFileBytes)
        refuse(fileName, QStringLiteral("it is %1 bytes long, and a report project holds at most %2")
                             .arg(bytes)
                             .arg(maxFileBytes));
}

void checkText(const QByteArray &text, const QString &fileName)
{
    checkFileSize(text.size(), fileName);
    int depth = 0;
    bool inString = false;
    qsizetype stringStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"') {
                inString = false;
                // Measures the bytes between the quotes as written, so \n counts as two; exactly
                // 65536 still passes.
                if (i - stringStart > maxTextBytes)
                    refuse(fileName,
                           QStringLiteral("a text at %1 is %2 bytes long, and a text holds at most %3")
                               .arg(lineOf(text, stringStart))
                               .arg(i - stringStart)
                               .arg(maxTextBytes));
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            stringStart = i + 1;
        } else if (c == '{' || c == '[') {
            // Brackets inside texts never get here. The 32nd open level passes, the 33rd is
            // refused.
            if (++depth > maxNesting)
                refuse(fileName,
                       QStringLiteral("at %1 lists and objects stand more than %2 deep inside each other")
                           .arg(lineOf(text, i))
                           .arg(maxNesting));
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
}

void checkFilter(const QString &filter, const QString &fileName, const QString &place)
{
    // The offset counts from 0 and the message from 1.
    if (const std::optional<qsizetype> at = FilterExpression::tooDeepAt(filter))
        refuse(fileName,
               QStringLiteral("at %1 the filter has parentheses and NOT more than %2 deep inside each "
                              "other (at its character %3)")
                   .arg(place)
                   .arg(FilterExpression::maxNesting)
                   .arg(*at + 1));
}

void checkElementCount(int elements, const QString &fileName, const QString &place)
{
    if (elements > maxElements)
        refuse(fileName, QStringLiteral("at %1 it holds more than %2 elements").arg(place).arg(maxElements));
}

} // namespace tivelmar::projectlimits
