#include "data/beltrenames.h"

#include "data/enginesession.h"
#include "storage/storagetable.h"
#include "storage/storedvalue.h"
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

// The records whose column names that belt, read to the end before anything is written (one
// stream of the table: a scan), since the writes go through the belts' transaction.
QList<Holder> holders(storage::Table &table, const QString &column, const QString &belt)
{
    const QString wanted = beltKey(belt);
    QList<Holder> found;
    table.scan({column}, [&](qint64 key, std::span<const storage::StoredValue> values) {
        const storage::StoredValue &stored = values.front();
        if (stored.type != storage::StoredValue::Type::Text)
            return;
        const QString name = QString::fromUtf8(stored.bytes);
        if (beltKey(name) == wanted)
            found.append({key, name});
    });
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
    // The promotions before the students, in the order a promotion takes them: on table files,
    // where each write holds its whole file, a rename and a promotion at two desks then never
    // each hold what the other waits for.
    rename(QStringLiteral("Graduacoes.DB"), beltField, from, to);
    rename(QStringLiteral("Alunos.DB"), QStringLiteral("FaixaAluno"), from, to);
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
