/*
 * Turns the bytes of a report project into a ReportProject, or throws EReportError at the first
 * thing it does not take. read() loads the file and hands it to parse(), which checks the raw
 * limits, runs the JSON parser and gives the root object to a Reader. The Reader goes down from
 * project to report, band and element, and each step passes on its own place, lengthened by a key
 * or an index, so a failure deep inside can name the full path. The limits check in turn uses
 * lineAndColumn() from here for its messages.
 */
#include "reports/projectreader.h"

#include "reports/projectlimits.h"
#include "reports/reporterror.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace tivelmar::projectreader {

namespace {

// Reads one project and is then done with: m_elements adds up over all its reports, so a second
// project needs a new Reader. The helpers object(), string(), number() and flag() check the type
// of a value before it is used, since the plain Qt conversions would quietly give an empty or zero
// value instead.
class Reader {
public:
    explicit Reader(QString fileName)
        : m_fileName(std::move(fileName))
    {}

    ReportProject project(const QJsonObject &root)
    {
        const QString place = QStringLiteral("the top level");
        allowOnly(root, place, {"format", "version", "lastActive", "reports"});
        ReportProject project;
        project.fileName = m_fileName;
        project.lastActive = string(root, "lastActive", place);
        const QJsonValue reports = root.value(QLatin1String("reports"));
        if (!reports.isArray())
            fail(place, QStringLiteral("\"reports\" must be a list of reports"));
        const QJsonArray list = reports.toArray();
        // Indexes in places count from 0, as in JSON paths: the second report is "reports[1]".
        for (qsizetype i = 0; i < list.size(); ++i)
            project.reports.append(report(list.at(i), QStringLiteral("reports[%1]").arg(i)));
        return project;
    }

private:
    // Being [[noreturn]], it lets callers go on after the check as if the value were good, with no
    // return or else of their own.
    [[noreturn]] void fail(const QString &place, const QString &problem) const
    {
        throw EReportError(QStringLiteral("The report project \"%1\" cannot be read: at %2: %3")
                               .arg(m_fileName, place, problem));
    }

    QJsonObject object(const QJsonValue &value, const QString &place) const
    {
        if (!value.isObject())
            fail(place, QStringLiteral("an object { ... } is expected"));
        return value.toObject();
    }

    // Refuses any key outside the list, so a misspelled optional setting is reported instead of
    // silently leaving its default in force.
    void allowOnly(const QJsonObject &object, const QString &place,
                   std::initializer_list<const char *> keys) const
    {
        QSet<QString> allowed;
        for (const char *key : keys)
            allowed.insert(QString::fromLatin1(key));
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!allowed.contains(it.key()))
                fail(place, QStringLiteral("unknown setting \"%1\"").arg(it.key()));
    }

    QString string(const QJsonObject &object, const char *key, const QString &place,
                   bool required = false) const
    {
        const QJsonValue value = object.value(QLatin1String(key));
        // Only a missing key gives the empty default. A key that is there with null is not
        // undefined, so it falls through to the type check and fails, even when the setting is
        // optional.
        if (value.isUndefined() && !required)
            return {};
        if (!value.isString() || (required && value.toString().isEmpty()))
            fail(place,
                 QStringLiteral("\"%1\" must be a text%2")
                     .arg(QLatin1String(key), required ? QStringLiteral(" that is not empty") : QString()));
        return value.toString();
    }

    // Reads a length in millimetres. The fallback is returned without being held against the
    // minimum, so a caller can use a fallback below it for "not given", as band() does.
    double number(const QJsonObject &object, const char *key, const QString &place, double fallback,
                  double minimum = 0) const
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return fallback;
        if (!value.isDouble() || value.toDouble() < minimum || value.toDouble() > 10000)
            fail(place, QStringLiteral("\"%1\" must be a number of millimetres from %2 to 10000")
                            .arg(QLatin1String(key))
                            .arg(minimum));
        return value.toDouble();
    }

    bool flag(const QJsonObject &object, const char *key, const QString &place) const
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return false;
        if (!value.isBool())
            fail(place, QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
        return value.toBool();
    }

    // "order": [ { "field": "Mes", "as": "month" }, { "field": "NomeAluno" } ]
    QList<OrderKey> order(const QJsonValue &value, const QString &place) const
    {
        // Also refuses an empty list: whoever writes "order" has to name at least one key.
        if (!value.isArray() || value.toArray().isEmpty())
            fail(place, QStringLiteral("a list of order keys [ { \"field\": ... }, ... ] is expected"));
        QList<OrderKey> keys;
        const QJsonArray list = value.toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString keyPlace = place + QStringLiteral("[%1]").arg(i);
            // Needs this-> because the variable being declared already hides the method of the
            // same name.
            const QJsonObject object = this->object(list.at(i), keyPlace);
            allowOnly(object, keyPlace, {"field", "as"});
            OrderKey key;
            key.field = string(object, "field", keyPlace, true);
            const QString as = string(object, "as", keyPlace);
            // A key without "as" sorts as "alphabetical", which is Collation::Folded; the words
            // are matched exactly, so "Month" is refused.
            if (as.isEmpty() || as == u"alphabetical")
                key.collation = storage::Collation::Folded;
            else if (as == u"month")
                key.collation = storage::Collation::Month;
            else if (as == u"stored")
                key.collation = storage::Collation::Stored;
            else
                fail(keyPlace,
                     QStringLiteral("\"as\" must be alphabetical, month or stored, not \"%1\"").arg(as));
            keys.append(key);
        }
        return keys;
    }

    // Reads one report and then checks what can be judged only once its bands are known. The
    // filter's nesting is checked here as well, because to the JSON check the filter is just one
    // text.
    ReportDefinition report(const QJsonValue &value, const QString &place)
    {
        const QJsonObject object = this->object(value, place);
        allowOnly(object, place,
                  {"name", "fullName", "connection", "filter", "index", "order", "page", "bands"});
        ReportDefinition report;
        report.place = place;
        report.name = string(object, "name", place, true);
        report.fullName = string(object, "fullName", place);
        report.connection = string(object, "connection", place, true);
        report.filter = string(object, "filter", place);
        projectlimits::checkFilter(report.filter, m_fileName, place);
        report.index = string(object, "index", place);
        // Asks whether the key is there, not whether it holds something, so "order": [] or null
        // reaches order() and is refused rather than taken as no order. An empty "index" does
        // count as not given.
        if (object.contains(QLatin1String("order"))) {
            if (!report.index.isEmpty())
                fail(place, QStringLiteral("\"order\" and \"index\" cannot both be given"));
            report.order = order(object.value(QLatin1String("order")), place + QStringLiteral(".order"));
        }
        if (object.contains(QLatin1String("page")))
            report.page = page(object.value(QLatin1String("page")), place + QStringLiteral(".page"));
        const QString bandsPlace = place + QStringLiteral(".bands");
        // A report without "bands" fails here, since the undefined value is no object.
        const QJsonObject bands = this->object(object.value(QLatin1String("bands")), bandsPlace);
        for (auto it = bands.begin(); it != bands.end(); ++it) {
            // Looks for the kind whose keyword equals the key. The number found is also the slot
            // in report.bands, and reaching KindCount means that no keyword matched. JSON keys
            // come in no particular band order, so the slot must come from the name.
            int kind = 0;
            while (kind < ReportBand::KindCount && bandKeyword(ReportBand::Kind(kind)) != it.key())
                ++kind;
            if (kind == ReportBand::KindCount)
                fail(bandsPlace, QStringLiteral("unknown band \"%1\" (the bands are title, pageHeader, "
                                                "columnHeader, detail, summary and pageFooter)")
                                     .arg(it.key()));
            report.bands[kind] = band(it.value(), bandsPlace + u'.' + it.key());
        }
        // Done here because band() and element() are not told which kind of band they read. Going
        // by element.place lets the message name the element itself. as_const keeps the loop from
        // detaching the list.
        for (int kind = 0; kind < ReportBand::KindCount; ++kind)
            for (const ReportElement &element : std::as_const(report.bands[kind].elements))
                if (kind != ReportBand::Detail && element.kind == ReportElement::Kind::Field)
                    fail(element.place, QStringLiteral("a field stands only in the \"detail\" band"));
        // band() has already refused a given height below 0.1, so what this check can still meet
        // is a detail band that was never given.
        if (report.bands[ReportBand::Detail].height <= 0)
            fail(bandsPlace, QStringLiteral("the report has no \"detail\" band with a height"));
        return report;
    }

    // Settings left out keep the defaults of PageSetup, which is why each field is assigned only
    // when its key has a value.
    PageSetup page(const QJsonValue &value, const QString &place)
    {
        const QJsonObject object = this->object(value, place);
        allowOnly(object, place, {"size", "orientation", "margins"});
        PageSetup page;
        const QString size = string(object, "size", place);
        static const QList<std::pair<const char *, QPageSize::PageSizeId>> sizes{
            {"A3", QPageSize::A3},
            {"A4", QPageSize::A4},
            {"A5", QPageSize::A5},
            {"Letter", QPageSize::Letter},
            {"Legal", QPageSize::Legal}};
        if (!size.isEmpty()) {
            // Sizes match in any letter case, so "a4" works; the orientation below must be written
            // exactly, in small letters.
            const auto found = std::find_if(sizes.begin(), sizes.end(), [&](const auto &entry) {
                return size.compare(QLatin1String(entry.first), Qt::CaseInsensitive) == 0;
            });
            if (found == sizes.end())
                fail(place, QStringLiteral("unknown page size \"%1\" (A3, A4, A5, Letter, Legal)").arg(size));
            page.size = found->second;
        }
        const QString orientation = string(object, "orientation", place);
        if (orientation == u"landscape")
            page.orientation = QPageLayout::Landscape;
        else if (!orientation.isEmpty() && orientation != u"portrait")
            fail(place, QStringLiteral("\"orientation\" must be \"portrait\" or \"landscape\""));
        if (object.contains(QLatin1String("margins"))) {
            const QString marginsPlace = place + QStringLiteral(".margins");
            const QJsonObject margins = this->object(object.value(QLatin1String("margins")), marginsPlace);
            allowOnly(margins, marginsPlace, {"left", "top", "right", "bottom"});
            // Once "margins" is given, each side left out becomes 10 mm, whatever PageSetup starts
            // with: { "left": 20 } gives 20, 10, 10, 10.
            page.margins = QMarginsF(
                number(margins, "left", marginsPlace, 10), number(margins, "top", marginsPlace, 10),
                number(margins, "right", marginsPlace, 10), number(margins, "bottom", marginsPlace, 10));
        }
        return page;
    }

    ReportBand band(const QJsonValue &value, const QString &place)
    {
        const QJsonObject object = this->object(value, place);
        allowOnly(object, place, {"height", "elements"});
        ReportBand band;
        // A height given as 0 is refused by number() because of the minimum 0.1. A missing one
        // comes back as the fallback 0 and is caught by the next check, which has the clearer
        // message.
        band.height = number(object, "height", place, 0, 0.1);
        if (!object.contains(QLatin1String("height")))
            fail(place, QStringLiteral("a band needs its \"height\""));
        // A band may go without elements and then only takes up its height.
        const QJsonValue elements = object.value(QLatin1String("elements"));
        if (elements.isUndefined())
            return band;
        if (!elements.isArray())
            fail(place, QStringLiteral("\"elements\" must be a list"));
        const QJsonArray list = elements.toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString elementPlace = place + QStringLiteral(".elements[%1]").arg(i);
            // Counts before the element is read, over all bands and reports so far: the 10000th
            // element passes and the next is refused without being looked at.
            projectlimits::checkElementCount(++m_elements, m_fileName, elementPlace);
            band.elements.append(element(list.at(i), elementPlace));
        }
        return band;
    }

    // Reads one element of any type. The type is settled first because it decides whether "field"
    // is required and which text stands in for a missing one. The keys allowed are the same for
    // every type, so a line carrying "decimals" is accepted.
    ReportElement element(const QJsonValue &value, const QString &place)
    {
        using Kind = ReportElement::Kind;
        const QJsonObject object = this->object(value, place);
        static const QList<std::pair<const char *, Kind>> kinds{
            {"text", Kind::Text}, {"field", Kind::Field},           {"line", Kind::Line},
            {"box", Kind::Box},   {"pageNumber", Kind::PageNumber}, {"date", Kind::Date},
            {"time", Kind::Time}, {"rowCount", Kind::RowCount}};
        const QString type = string(object, "type", place, true);
        const auto found = std::find_if(kinds.begin(), kinds.end(), [&](const auto &entry) {
            return type == QLatin1String(entry.first);
        });
        if (found == kinds.end())
            fail(place, QStringLiteral("unknown element type \"%1\" (text, field, line, box, pageNumber, "
                                       "date, time, rowCount)")
                            .arg(type));
        allowOnly(object, place,
                  {"type", "x", "y", "width", "height", "text", "field", "format", "decimals", "align",
                   "font", "pen"});
        ReportElement element;
        element.kind = found->second;
        element.place = place;
        // number() has the minimum 0 here, so an element cannot start left of or above the origin,
        // and sides left out are 0.
        element.rect = QRectF(number(object, "x", place, 0), number(object, "y", place, 0),
                              number(object, "width", place, 0), number(object, "height", place, 0));
        element.text = string(object, "text", place);
        // Required and not empty for a field element; for the other types it may be missing, and
        // is kept if given.
        element.field = string(object, "field", place, element.kind == Kind::Field);
        element.format = string(object, "format", place);
        // An empty "text" counts the same as a missing one, so both get the default wording with
        // its %1 and %2 places.
        if (element.kind == Kind::PageNumber && element.text.isEmpty())
            element.text = QStringLiteral("Página %1 de %2");
        if (element.kind == Kind::RowCount && element.text.isEmpty())
            element.text = QStringLiteral("%1");
        const QJsonValue decimals = object.value(QLatin1String("decimals"));
        if (!decimals.isUndefined()) {
            // toInt() gives 0 for a number that is not whole or does not fit an int, so 2.5 is
            // compared with 0 and refused, while 2.0 passes as 2.
            if (!decimals.isDouble() || decimals.toDouble() != decimals.toInt() || decimals.toInt() < 0 ||
                decimals.toInt() > 15)
                fail(place, QStringLiteral("\"decimals\" must be a whole number from 0 to 15"));
            element.decimals = decimals.toInt();
        }
        const QString align = string(object, "align", place);
        // "left" and a missing "align" both leave the alignment that ReportElement starts with.
        if (align == u"center")
            element.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        else if (align == u"right")
            element.alignment = Qt::AlignRight | Qt::AlignVCenter;
        else if (!align.isEmpty() && align != u"left")
            fail(place, QStringLiteral("\"align\" must be \"left\", \"center\" or \"right\""));
        if (object.contains(QLatin1String("font"))) {
            const QString fontPlace = place + QStringLiteral(".font");
            const QJsonObject font = this->object(object.value(QLatin1String("font")), fontPlace);
            allowOnly(font, fontPlace, {"family", "size", "bold", "italic"});
            element.font.family = string(font, "family", fontPlace);
            const QJsonValue size = font.value(QLatin1String("size"));
            if (!size.isUndefined()) {
                // Checked by hand because number() allows another range and speaks of millimetres,
                // while this is in points.
                if (!size.isDouble() || size.toDouble() < 4 || size.toDouble() > 72)
                    fail(fontPlace, QStringLiteral("\"size\" must be a number of points from 4 to 72"));
                element.font.pointSize = size.toDouble();
            }
            element.font.bold = flag(font, "bold", fontPlace);
            element.font.italic = flag(font, "italic", fontPlace);
        }
        // A pen left out is 0.3 mm wide; 0 is accepted too.
        element.penWidth = number(object, "pen", place, 0.3);
        return element;
    }

    QString m_fileName;
    // Elements read so far in the whole project; never set back between reports, since the limit
    // is for all of them together.
    int m_elements = 0;
};

} // namespace

std::pair<int, int> lineAndColumn(const QByteArray &text, qsizetype offset)
{
    int line = 1;
    int column = 1;
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    for (qsizetype i = 0; i < offset; ++i) {
        const char c = text.at(i);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((uchar(c) & 0xC0) != 0x80) { // count characters, not UTF-8 continuation bytes
            ++column;
        }
    }
    return {line, column};
}

ReportProject parse(const QByteArray &text, const QString &fileName)
{
    // Must come before fromJson(), so that text past a limit is refused before the parser spends
    // time or memory on it.
    projectlimits::checkText(text, fileName);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        // The parser's offset stands just past where it stopped; point at that character.
        const auto [line, column] = lineAndColumn(text, std::max<qsizetype>(0, error.offset - 1));
        throw EReportError(QStringLiteral("The report project \"%1\" cannot be read: line %2, column %3: %4")
                               .arg(fileName)
                               .arg(line)
                               .arg(column)
                               .arg(error.errorString()));
    }
    // A list at the top level is valid JSON, so the parser does not report it and it has to be
    // refused here.
    if (!document.isObject())
        throw EReportError(QStringLiteral("The report project \"%1\" cannot be read: line 1, column 1: "
                                          "the file must hold one object { ... }")
                               .arg(fileName));
    return Reader(fileName).project(document.object());
}

ReportProject read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EReportError(
            QStringLiteral("The report project \"%1\" cannot be read: %2").arg(path, file.errorString()));
    // Refuses by the reported size before any byte is loaded. The read below asks for one byte
    // more than the limit, so a file that has grown since, or whose size is not reported truly,
    // arrives as 4194305 bytes at most and is refused by checkText().
    projectlimits::checkFileSize(file.size(), path);
    return parse(file.read(projectlimits::maxFileBytes + 1), path);
}

} // namespace tivelmar::projectreader
