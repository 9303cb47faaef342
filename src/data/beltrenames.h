#pragma once

#include "data/ttable.h"

#include <QPointer>

namespace tivelmar {

/// Carries a belt's new name to everything that names it: a belt renamed in the belts' cursor
/// (Faixas.DB) renames, inside the rename's own transaction, the belt of every student that holds
/// it (FaixaAluno of Alunos.DB) and of every promotion to it (Faixa of Graduacoes.DB), matched as
/// the readiness report matches belts (blanks around, letter case and accents aside). So the
/// students stay in their belt, the belts' order and minimums still apply to them, and their
/// history reads as the list does. A record changed by another desk meanwhile to another belt is
/// left as that desk saved it.
class BeltRenames {
public:
    /// Becomes the companion write of the belts' cursor, which must outlive it.
    explicit BeltRenames(TTable &belts);

private:
    void written(const TTable::Write &write);
    /// Inside the rename's transaction: the column of that table holding from now holds to.
    void rename(const QString &tableFile, const QString &column, const QVariant &from, const QVariant &to);

    QPointer<TTable> m_belts;
};

} // namespace tivelmar
