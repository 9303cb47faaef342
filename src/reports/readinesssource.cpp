/*
 * Feeds a report with lines worked out in memory instead of rows taken straight from a table.
 * open() reads four tables in full through readAll(), turns their rows into the plain structs of
 * examreadiness and keeps the finished lines in m_lines. After that no table is touched: m_at
 * walks over the lines and value() turns the current one into column values. open() must therefore
 * come before value().
 */
#include "reports/readinesssource.h"

#include "data/enginesession.h"
#include "storage/filecolumn.h"
#include "storage/rowpages.h"
#include "storage/storagetable.h"

namespace tivelmar {

namespace {

// Every row of one snapshot of the table, the columns' values as their kinds hold them.
QList<QVariantList> readAll(const QString &databaseName, const QString &fileName,
                            const QList<std::pair<QString, FieldKind>> &columns)
{
    const std::shared_ptr<storage::Table> table = EngineSession::instance().openTable(databaseName, fileName);
    storage::ReadSpec spec;
    // The values of a row are paired with their kinds by position, so the columns must be asked
    // for in the order of the list.
    for (const auto &column : columns)
        spec.columns.append(column.first);
    const std::unique_ptr<storage::RowReader> reader = table->snapshotReader(spec);
    QList<QVariantList> rows;
    constexpr int pageRows = 2000;
    storage::eachRow(
        *reader,
        [&](const storage::Row &row) {
            QVariantList values;
            for (qsizetype i = 0; i < columns.size(); ++i)
                values.append(filecolumns::fromStorage(row.values.value(i), columns.at(i).second));
            rows.append(values);
        },
        pageRows);
    return rows;
}

} // namespace

ReadinessSource::ReadinessSource(QString databaseName, QDate today)
    : m_databaseName(std::move(databaseName))
    , m_today(today)
{}

// Ignores the request. m_lines is replaced only after all four tables are read, so a failed read
// leaves the earlier lines in place.
void ReadinessSource::open(const RowRequest &)
{
    using examreadiness::Belt, examreadiness::Student, examreadiness::Promotion, examreadiness::Entry;
    const FieldKind number = FieldKind::Number, text = FieldKind::Text, date = FieldKind::Date;
    QList<Belt> belts;
    for (const QVariantList &row : readAll(m_databaseName, QStringLiteral("Faixas.DB"),
                                           {{QStringLiteral("Ordem"), number},
                                            {QStringLiteral("Faixa"), text},
                                            {QStringLiteral("MesesMinimos"), number},
                                            {QStringLiteral("AulasMinimas"), number}}))
        if (!row.at(1).toString().trimmed().isEmpty())
            belts.append({row.at(0).toDouble(), row.at(1).toString().trimmed(), row.at(2).toDouble(),
                          row.at(3).toDouble()});
    // Every student row is kept, with name and belt as stored, not trimmed.
    QList<Student> students;
    for (const QVariantList &row : readAll(m_databaseName, QStringLiteral("Alunos.DB"),
                                           {{QStringLiteral("CodigoAluno"), number},
                                            {QStringLiteral("NomeAluno"), text},
                                            {QStringLiteral("FaixaAluno"), text},
                                            {QStringLiteral("DataInicioAluno"), date}}))
        students.append(
            {row.at(0).toDouble(), row.at(1).toString(), row.at(2).toString(), row.at(3).toDate()});
    QList<Promotion> promotions;
    for (const QVariantList &row :
         readAll(m_databaseName, QStringLiteral("Graduacoes.DB"),
                 {{QStringLiteral("CodigoAluno"), number}, {QStringLiteral("DataGraduacao"), date}}))
        if (!row.at(0).isNull())
            promotions.append({row.at(0).toDouble(), row.at(1).toDate()});
    // Attendance is read by the student's name, not the code, so an Entry carries no number.
    QList<Entry> entries;
    for (const QVariantList &row :
         readAll(m_databaseName, QStringLiteral("Presenca.DB"),
                 {{QStringLiteral("NomeAluno"), text}, {QStringLiteral("DataRegistro"), date}}))
        entries.append({row.at(0).toString(), row.at(1).toDate()});
    m_lines = examreadiness::work(belts, students, promotions, entries, m_today).lines;
    m_at = 0;
}

// The position in this list is the number value() switches on, so both must change together.
QList<ReportColumn> ReadinessSource::columns() const
{
    return {{QStringLiteral("Grupo")},
            {QStringLiteral("Aluno")},
            {QStringLiteral("Faixa atual")},
            {QStringLiteral("Desde"), FieldKind::Date},
            {QStringLiteral("Meses"), FieldKind::Number},
            {QStringLiteral("Aulas"), FieldKind::Number},
            {QStringLiteral("Próxima faixa")},
            {QStringLiteral("Situação")}};
}

// Needs m_at on a line, that is atEnd() false: next() moves on without a check, and at() does not
// tolerate an index past the end.
QVariant ReadinessSource::value(int column) const
{
    const examreadiness::Line &line = m_lines.at(m_at);
    // Gives a null value for an empty text, so a cell a line does not use is null in text, date
    // and number columns alike.
    const auto blankable = [](const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    switch (column) {
    case 0:
        return blankable(line.group);
    case 1:
        return blankable(line.student);
    case 2:
        return blankable(line.belt);
    case 3:
        return line.since.isValid() ? QVariant(line.since) : QVariant();
    case 4:
        // Tests whether a number is set, not whether it is zero: 0 months comes out as 0, an unset
        // one as null.
        return line.months ? QVariant(double(*line.months)) : QVariant();
    case 5:
        return line.classes ? QVariant(double(*line.classes)) : QVariant();
    case 6:
        return blankable(line.nextBelt);
    case 7:
        return blankable(line.situation);
    default:
        return {};
    }
}

} // namespace tivelmar
