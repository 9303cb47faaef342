#include "data/promotionledger.h"

#include "data/enginesession.h"
#include "data/tfield.h"
#include "storage/filecolumn.h"
#include "storage/rowreader.h"
#include "storage/storagetable.h"

#include <QDate>
#include <algorithm>
#include <optional>

namespace tivelmar {

namespace {

struct Promotion {
    qint64 key = 0;
    QString belt;
    QDate date;
};

// Later date first; a blank date counts as the oldest; on one day the one entered later wins.
bool newerThan(const Promotion &a, const Promotion &b)
{
    if (a.date != b.date)
        return !b.date.isValid() || (a.date.isValid() && a.date > b.date);
    return a.key > b.key;
}

QList<storage::Row> rowsWithCode(storage::Table &table, const QStringList &columns, double code)
{
    storage::ReadSpec spec;
    spec.columns = columns;
    spec.condition = {table.quoted(QStringLiteral("CodigoAluno")) + QStringLiteral(" = ?"), {code}};
    return table.reader(spec)->first(100000);
}

std::optional<Promotion> newest(storage::Table &promotions, double code)
{
    std::optional<Promotion> found;
    for (const storage::Row &row :
         rowsWithCode(promotions, {QStringLiteral("Faixa"), QStringLiteral("DataGraduacao")}, code)) {
        const Promotion promotion{row.key,
                                  filecolumns::fromStorage(row.values.value(0), FieldKind::Text).toString(),
                                  filecolumns::fromStorage(row.values.value(1), FieldKind::Date).toDate()};
        if (!found || newerThan(promotion, *found))
            found = promotion;
    }
    return found;
}

} // namespace

PromotionLedger::PromotionLedger(TTable &promotions)
    : m_promotions(&promotions)
{
    QObject::connect(&promotions, &TTable::beforePost, &promotions, [this] { copyStudentName(); });
    promotions.setCompanionWrite([this](const TTable::Write &write) { written(write); });
}

void PromotionLedger::copyStudentName()
{
    const QVariant code = m_promotions->fieldByName(QStringLiteral("CodigoAluno"))->value();
    if (code.isNull())
        return;
    const std::shared_ptr<storage::Table> students =
        EngineSession::instance().openTable(m_promotions->databaseName(), QStringLiteral("Alunos.DB"));
    const QList<storage::Row> found = rowsWithCode(*students, {QStringLiteral("NomeAluno")}, code.toDouble());
    if (found.isEmpty())
        m_promotions->raise(QStringLiteral("Não há aluno de código %1").arg(code.toString()));
    const QVariant name = filecolumns::fromStorage(found.front().values.value(0), FieldKind::Text);
    TField *field = m_promotions->fieldByName(QStringLiteral("NomeAluno"));
    if (field->value() != name)
        field->setValue(name);
}

void PromotionLedger::written(const TTable::Write &write)
{
    // Another desk's promotion of the same student, not yet committed, would be missed by the
    // newest's read below and its belt overwritten by an older one: promotions take turns, and
    // each reads the history after the one before it has committed.
    m_promotions->storageTable()->serializeWrites(QStringLiteral("promotions"));
    const auto dateIn = [](const QVariantMap &values) {
        return values.value(QStringLiteral("DataGraduacao")).toDate();
    };
    const QVariant code = write.values.value(QStringLiteral("CodigoAluno"));
    if (!code.isNull())
        if (const std::optional<QString> belt = beltAfter(
                code.toDouble(), write.key, write.kind == TTable::Write::Kind::Delete, dateIn(write.values)))
            writeBelt(code.toDouble(), *belt);
    // A promotion moved to another student has left the first one's history.
    const QVariant before = write.before.value(QStringLiteral("CodigoAluno"));
    if (!before.isNull() && before != code)
        if (const std::optional<QString> belt =
                beltAfter(before.toDouble(), write.key, true, dateIn(write.before)))
            writeBelt(before.toDouble(), *belt);
}

std::optional<QString> PromotionLedger::beltAfter(double code, qint64 key, bool removed,
                                                  const QDate &removedDate)
{
    const std::optional<Promotion> now = newest(*m_promotions->storageTable(), code);
    if (!now)
        return std::nullopt; // a student's only promotion gone: the belt stays as it was
    if (removed) {
        if (!newerThan({key, {}, removedDate}, *now))
            return std::nullopt; // an older one went: the newest still stands
    } else if (now->key != key) {
        return std::nullopt; // an older promotion: the belt follows the newest only
    }
    return now->belt;
}

void PromotionLedger::writeBelt(double code, const QString &belt)
{
    const std::shared_ptr<storage::Table> students =
        EngineSession::instance().openTable(m_promotions->databaseName(), QStringLiteral("Alunos.DB"));
    // Written in the promotion's own transaction: the belt and the history commit as one.
    storage::Table &promotions = *m_promotions->storageTable();
    for (const storage::Row &student : rowsWithCode(*students, {QStringLiteral("FaixaAluno")}, code))
        promotions.updateAlongside(students, student.key, {QStringLiteral("FaixaAluno")},
                                   {belt.isEmpty() ? QVariant() : QVariant(belt)});
}

} // namespace tivelmar
