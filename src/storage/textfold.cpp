/*
 * Reduces text to a form in which letter case and accents no longer count, one code point at a
 * time. ASCII is folded by arithmetic, code points below tableEnd by a table built on first use,
 * and the rest by a Unicode lookup per call; the table is filled by that same lookup, so the
 * routes agree. Month recognition and the two strings for a database's character translation rest
 * on the same folding.
 */
#include "storage/textfold.h"

#include <QStringList>
#include <array>

namespace tivelmar::textfold {

namespace {

constexpr char32_t tableEnd = 0x250; // Latin-1 and Latin Extended-A and -B

// Works from the Unicode data: marks give 0, a canonical composite is cut down to its base letter,
// and what remains is case folded.
char32_t foldedSlowly(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing)
        return 0;
    // The base letter of a canonical decomposition ("é" is "e" and an acute accent).
    if (QChar::decompositionTag(c) == QChar::Canonical) {
        // Form D decomposes completely, so the first code point is the bare letter even for
        // stacked accents: "ǖ" becomes u, diaeresis, macron, and gives "u".
        const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
        if (!decomposed.isEmpty())
            c = decomposed.at(0).isHighSurrogate() && decomposed.size() > 1
                    ? QChar::surrogateToUcs4(decomposed.at(0), decomposed.at(1))
                    : decomposed.at(0).unicode();
    }
    return QChar::toCaseFolded(c);
}

// Holds the folding of the code points from 0 up to, but not including, tableEnd, indexed by the
// code point itself.
const std::array<char32_t, tableEnd> &table()
{
    static const std::array<char32_t, tableEnd> built = [] {
        std::array<char32_t, tableEnd> codes{};
        for (char32_t c = 0; c < tableEnd; ++c)
            codes[c] = foldedSlowly(c);
        return codes;
    }();
    return built;
}

} // namespace

char32_t folded(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return c < tableEnd ? table()[c] : foldedSlowly(c);
}

QString folded(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const char32_t f = folded(c);
        if (f != 0)
            result.append(QString::fromUcs4(&f, 1));
    }
    return result;
}

const QStringList &foldedMonthNames()
{
    // Must stay in folded spelling ("marco", not "março"), since monthNumber() compares them with
    // folded text.
    static const QStringList names{
        QStringLiteral("janeiro"), QStringLiteral("fevereiro"), QStringLiteral("marco"),
        QStringLiteral("abril"),   QStringLiteral("maio"),      QStringLiteral("junho"),
        QStringLiteral("julho"),   QStringLiteral("agosto"),    QStringLiteral("setembro"),
        QStringLiteral("outubro"), QStringLiteral("novembro"),  QStringLiteral("dezembro")};
    return names;
}

int monthNumber(const QString &text)
{
    // indexOf() gives -1 for an unknown name, which the + 1 turns into 0; " Março " folds to
    // "marco", index 2, and gives 3.
    return int(foldedMonthNames().indexOf(folded(text.trimmed()))) + 1;
}

// The loop's range and condition must match those in translatedTo(), because the engine pairs the
// strings by position. It starts at 0x80, so ASCII capitals are not among the pairs.
QString translatedFrom()
{
    QString from;
    for (char32_t c = 0x80; c < tableEnd; ++c)
        if (table()[c] != 0 && table()[c] != c)
            from.append(QString::fromUcs4(&c, 1));
    // Past the end of translatedTo(): dropped.
    for (char16_t mark = 0x300; mark < 0x370; ++mark)
        from.append(QChar(mark));
    return from;
}

QString translatedTo()
{
    QString to;
    for (char32_t c = 0x80; c < tableEnd; ++c)
        if (table()[c] != 0 && table()[c] != c)
            to.append(QString::fromUcs4(&table()[c], 1));
    return to;
}

} // namespace tivelmar::textfold
