/*
 * Keeps two copied values in step with the promotions table. Before a promotion is posted,
 * copyStudentName fills in the student's name from Alunos.DB; as the companion of a write, written
 * carries the belt of the newest promotion over to the student's FaixaAluno. Both find rows by
 * CodigoAluno through rowsWithCode, and both do nothing when that code is null.
 */
#include "forms/promotionledger.h"

#include "data/enginesession.h"
#include "data/filecolumn.h"
#include "data/storage/rowreader.h"
#include "data/storage/storagetable.h"
#include "data/tfield.h"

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
    // Dates that differ cannot both be blank, so a blank b means that a has a date and wins. For
    // equal dates, two blank ones included, the higher key wins: key 12 beats key 9.
    if (a.date != b.date)
        return !b.date.isValid() || (a.date.isValid() && a.date > b.date);
    return a.key > b.key;
}

QList<storage::Row> rowsWithCode(storage::Table &table, const QStringList &columns, double code)
{
    storage::ReadSpec spec;
    spec.columns = columns;
    // The code is bound to the placeholder, not written into the condition's text.
    spec.condition = {table.quoted(QStringLiteral("CodigoAluno")) + QStringLiteral(" = ?"), {code}};
    return table.reader(spec)->first(100000);
}

// Goes through all rows read and keeps the best so far, so the order in which the table returns
// them does not matter. Gives nullopt when the student has none.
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
    // Both callbacks hold this, so the ledger must live as long as the table can call them.
    QObject::connect(&promotions, &TTable::posting, &promotions, [this] { copyStudentName(); });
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
    // found.front() below needs a row, so this relies on raise leaving the method.
    if (found.isEmpty())
        m_promotions->raise(QStringLiteral("Não há aluno de código %1").arg(code.toString()));
    const QVariant name = filecolumns::fromStorage(found.front().values.value(0), FieldKind::Text);
    TField *field = m_promotions->fieldByName(QStringLiteral("NomeAluno"));
    if (field->value() != name)
        field->setValue(name);
}

void PromotionLedger::written(const TTable::Write &write)
{
    const QVariant code = write.values.value(QStringLiteral("CodigoAluno"));
    if (code.isNull())
        return;
    storage::Table &promotions = *m_promotions->storageTable();
    // What follows relies on this reading seeing the write: after a delete, now is the newest of
    // the promotions that remain.
    const std::optional<Promotion> now = newest(promotions, code.toDouble());
    if (!now)
        return; // a student's only promotion deleted: the belt stays as it was
    if (write.kind == TTable::Write::Kind::Delete) {
        // The deleted row is rebuilt to be ranked against the rest. If one of 10 May went and the
        // newest left is of 2 March the same year, the belt goes back to that of March; had one of
        // January gone, nothing would change.
        const Promotion gone{write.key, {}, write.values.value(QStringLiteral("DataGraduacao")).toDate()};
        if (!newerThan(gone, *now))
            return; // an older one went: the newest still stands
    } else if (now->key != write.key) {
        return; // an older promotion: the belt follows the newest only
    }

    const std::shared_ptr<storage::Table> students =
        EngineSession::instance().openTable(m_promotions->databaseName(), QStringLiteral("Alunos.DB"));
    // On a server both tables are in the promotion's transaction; a table file has its own.
    const std::unique_ptr<storage::Transaction> own =
        students->sharesTransactionsWith(promotions) ? nullptr : students->begin();
    // Every student row with this code is updated, and a blank belt is stored as null, not as an
    // empty text.
    for (const storage::Row &student :
         rowsWithCode(*students, {QStringLiteral("FaixaAluno")}, code.toDouble()))
        students->update(student.key, {QStringLiteral("FaixaAluno")},
                         {now->belt.isEmpty() ? QVariant() : QVariant(now->belt)}, {}, {});
    // Reached only when all updates went through; without a transaction of its own, the commit is
    // left to the one the promotion is in.
    if (own)
        own->commit();
}

} // namespace tivelmar
