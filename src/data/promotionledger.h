#pragma once

#include "data/ttable.h"

#include <QDate>
#include <QPointer>
#include <optional>

namespace tivelmar {

/// Keeps each student's belt (FaixaAluno of the student's record) with the newest of the student's
/// promotions, newest by date and, on one day, by the order they were entered. Saving the newest
/// promotion writes its belt; deleting the newest puts the one before it back; an older promotion,
/// or deleting a student's only one, leaves the belt alone; a promotion moved to another student
/// counts as deleted for the first; one put back (TTable::undelete) counts as saved again. The
/// student's record is written inside the promotion's own transaction, which commits both as one
/// (on table files too: the two files commit together). Each promotion also keeps the name of its
/// student as it is at the save.
class PromotionLedger {
public:
    /// Becomes the companion write of the promotions' cursor (Graduacoes.DB), which must outlive it.
    explicit PromotionLedger(TTable &promotions);

private:
    void copyStudentName();
    void written(const TTable::Write &write);
    /// The belt the student's promotions now give, or none when the write leaves it as it is.
    std::optional<QString> beltAfter(double code, qint64 key, bool removed, const QDate &removedDate);
    void writeBelt(double code, const QString &belt);

    QPointer<TTable> m_promotions;
};

} // namespace tivelmar
