#include "data/beltrenames.h"

#include "data/enginesession.h"
#include "storage/rowpages.h"
#include "storage/storagetable.h"
#include "storage/textfold.h"

namespace tivelmar {

namespace {

const QString beltField = QStringLiteral("Faixa");

// A belt's name as the readiness report matches it: blanks around and letter case and accents aside.
QString beltKey(const QString &name)
{
    return textfold::folded(name.trimmed());
}

struct Holder {
    qint64 key;
    QVariant stored; // the column's value as read
};

// The records whose column names that belt, read to the end before anything is written: the
// writes go through the belts' transaction, not through the reader's connection.
QList<Holder> holders(storage::Table &table, const QString &column, const QString &belt)
{
    storage::ReadSpec spec;
    spec.columns = {column};
    const std::unique_ptr<storage::RowReader> reader = table.reader(spec);
    const QString wanted = beltKey(belt);
    constexpr int pageRows = 2000;
    QList<Holder> found;
    storage::eachRow(
        *reader,
        [&](const storage::Row &row) {
            if (const QVariant stored = row.values.value(0);
                !stored.isNull() && beltKey(stored.toString()) == wanted)
                found.append({row.key, stored});
        },
        pageRows);
    return found;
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
    if (from.toString().trimmed().isEmpty() || from == to)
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
    // Each record is written only while it still holds the old name as it was read.
    for (const Holder &holder : holders(*table, column, from.toString()))
        belts.updateAlongside(table, holder.key, {column}, {written}, {column}, {holder.stored});
}

} // namespace tivelmar
