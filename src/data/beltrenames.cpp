#include "data/beltrenames.h"

#include "data/enginesession.h"
#include "storage/rowreader.h"
#include "storage/storagetable.h"

namespace tivelmar {

namespace {

const QString beltField = QStringLiteral("Faixa");

// The keys of the records whose column holds that text, read to the end before anything is
// written: the writes go through the belts' transaction, not through the reader's connection.
QList<qint64> keysHolding(storage::Table &table, const QString &column, const QVariant &text)
{
    storage::ReadSpec spec;
    spec.condition = {table.quoted(column) + QStringLiteral(" = ?"), {text}};
    const std::unique_ptr<storage::RowReader> reader = table.reader(spec);
    constexpr int pageRows = 2000;
    QList<qint64> keys;
    for (QList<storage::Row> page = reader->first(pageRows); !page.isEmpty();
         page = page.size() < pageRows ? QList<storage::Row>() : reader->after(page.constLast(), pageRows))
        for (const storage::Row &row : std::as_const(page))
            keys.append(row.key);
    return keys;
}

} // namespace

BeltRenames::BeltRenames(TTable &belts)
    : m_belts(&belts)
{
    belts.setCompanionWrite([this](const TTable::Write &write) { written(write); });
}

void BeltRenames::written(const TTable::Write &write)
{
    if (write.kind != TTable::Write::Kind::Update)
        return;
    const QVariant from = write.before.value(beltField);
    const QVariant to = write.values.value(beltField);
    if (from.isNull() || from.toString().isEmpty() || from == to)
        return;
    rename(QStringLiteral("Alunos.DB"), QStringLiteral("FaixaAluno"), from, to);
    rename(QStringLiteral("Graduacoes.DB"), beltField, from, to);
}

void BeltRenames::rename(const QString &tableFile, const QString &column, const QVariant &from,
                         const QVariant &to)
{
    const std::shared_ptr<storage::Table> table =
        EngineSession::instance().openTable(m_belts->databaseName(), tableFile);
    const QVariant written = to.toString().isEmpty() ? QVariant() : to;
    storage::Table &belts = *m_belts->storageTable();
    // Each record is written only while it still holds the old name.
    for (const qint64 key : keysHolding(*table, column, from))
        belts.updateAlongside(table, key, {column}, {written}, {column}, {from});
}

} // namespace tivelmar
