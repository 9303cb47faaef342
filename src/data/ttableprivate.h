#pragma once

// The record cursor's state, shared by the units that make up TTable (ttable.cpp: opening,
// moves and record operations; ttablesettings.cpp: stored settings, index and filter). Not a
// public header.

#include "data/ttable.h"

#include "core/errors.h"
#include "data/cursorlocks.h"
#include "data/cursorposition.h"
#include "data/datalink.h"
#include "data/enginesession.h"
#include "data/fieldbinding.h"
#include "data/fieldvalue.h"
#include "data/filterexpression.h"
#include "data/recordwriter.h"
#include "data/tdatasource.h"
#include "data/tfield.h"
#include "storage/fieldkind.h"
#include "storage/filecolumn.h"
#include "storage/rowreader.h"
#include "storage/storagetable.h"

#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <algorithm>

namespace tivelmar {
namespace ttablemessages {
inline constexpr char recordLockedMessage[] = "Record locked by another user.";
inline constexpr char tableLockedMessage[] = "Table locked by another user.";
inline constexpr char recordGoneMessage[] = "The record was deleted by another cursor or program";
} // namespace ttablemessages

struct TTable::Private {
    TTable *q;
    // Stored settings
    QString databaseName;
    QString tableName;
    QString indexName;
    QString masterFields;
    QString filter;
    QPointer<TDataSource> masterSource;
    bool filtered = false;
    bool loading = false;
    bool storedActive = false;

    State state = State::Inactive;
    std::shared_ptr<storage::Table> table;
    CursorLocks locks;
    FieldBinding binding;
    QStringList orderColumns;
    CursorPosition position;

    // The record being edited (as read at Edit, for the check at Post) or inserted.
    std::optional<storage::Row> editBase;
    QVariantList buffer;
    std::function<void(const TTable::Write &)> companion; // what each write also writes, inside it
    QSet<int> changed;

    int disableCount = 0;
    State stateBeforeDisable = State::Inactive;
    quint64 generationBeforeDisable = 0;

    QList<QPointer<TDataSource>> sources;
    // Looks at the table's change token while the cursor is open (followStoredChange).
    QTimer *follow = nullptr;
    quint64 followedToken = 0;

    explicit Private(TTable *owner)
        : q(owner)
    {}

    // --- errors -------------------------------------------------------------------------------

    QString prefixed(const QString &text) const
    {
        return q->objectName().isEmpty() ? text : q->objectName() + QStringLiteral(": ") + text;
    }

    // Runs f, putting the cursor's name in front of an engine error.
    template <class F> auto engine(F &&f) const -> decltype(f())
    {
        try {
            return f();
        } catch (const EDBEngineError &error) {
            if (q->objectName().isEmpty() ||
                error.message().startsWith(q->objectName() + QStringLiteral(": ")))
                throw;
            throw EDBEngineError(prefixed(error.message()));
        } catch (const EDatabaseError &error) {
            if (q->objectName().isEmpty() ||
                error.message().startsWith(q->objectName() + QStringLiteral(": ")))
                throw;
            throw EDatabaseError(prefixed(error.message()));
        }
    }

    [[noreturn]] void engineError(const QString &text) const { throw EDBEngineError(prefixed(text)); }

    void checkActive() const
    {
        if (state == State::Inactive)
            q->raise(QStringLiteral("Cannot perform this operation on a closed dataset"));
    }

    // Every write of a record (Insert, Edit, Delete, and so Post) starts here.
    void checkWritable() const
    {
        engine([&] { table->awaitCheck(); });
        if (!table->isReadOnly())
            return;
        const QString reason = table->readOnlyReason();
        q->raise(reason.isEmpty() ? QStringLiteral("Cannot modify a read-only dataset")
                                  : QStringLiteral("Cannot modify a read-only dataset: %1").arg(reason));
    }

    // --- notifications ------------------------------------------------------------------------

    template <class F> void notify(F &&f)
    {
        if (disableCount > 0)
            return;
        const QList<QPointer<TDataSource>> sourcesNow = sources;
        for (const QPointer<TDataSource> &source : sourcesNow) {
            if (!source)
                continue;
            const std::vector<DataLink *> links = source->links();
            for (DataLink *link : links) {
                const auto &live = source->links();
                if (std::find(live.begin(), live.end(), link) != live.end())
                    f(link);
            }
        }
    }

    void recordChanged()
    {
        notify([](DataLink *link) { link->recordChanged(); });
    }

    void setState(State next)
    {
        if (next == state)
            return;
        const bool activeChanged = (state == State::Inactive) != (next == State::Inactive);
        state = next;
        emit q->stateChanged();
        if (activeChanged)
            notify([](DataLink *link) { link->activeChanged(); });
        notify([](DataLink *link) { link->editingChanged(); });
    }

    // The controls write their pending text (Post, CheckBrowseMode); may throw.
    void writeControls()
    {
        notify([](DataLink *link) { link->updateData(); });
    }

    // --- locks --------------------------------------------------------------------------------

    void lockRecord(qint64 key)
    {
        if (!engine([&] { return locks.lockRecord(*table, key); }))
            engineError(QString::fromLatin1(ttablemessages::recordLockedMessage));
    }

    void lockInsert()
    {
        if (!engine([&] { return locks.lockInsert(*table); }))
            engineError(QString::fromLatin1(ttablemessages::tableLockedMessage));
    }

    // --- reading ------------------------------------------------------------------------------

    QVariant storedValue(int index) const
    {
        const std::optional<storage::Row> &current = position.current();
        return current
                   ? filecolumns::fromStorage(current->values.at(index), binding.fields().at(index)->kind())
                   : QVariant();
    }

    // What a reader reads: the bound fields' columns in this order (each column compared by its
    // collation), under this filter (none when empty).
    storage::ReadSpec readSpec(const QStringList &order, const QString &condition,
                               const QList<storage::Collation> &collations = {}) const
    {
        storage::ReadSpec spec{binding.columns(), order, {}, collations};
        if (!condition.trimmed().isEmpty()) {
            const FilterExpression expression =
                engine([&] { return FilterExpression::parse(condition, *table); });
            spec.condition = {expression.sql, expression.values};
        }
        return spec;
    }

    void makeReader()
    {
        const storage::ReadSpec spec = readSpec(orderColumns, filtered ? filter : QString());
        storage::Table *raw = table.get();
        position.setReader(engine([&] { return table->reader(spec); }), raw);
    }

    // An order by fields: their columns, and how each compares (folding and months compare
    // text; other kinds keep their own order). Throws for a field the cursor does not present.
    std::pair<QStringList, QList<storage::Collation>>
    fieldOrder(const QStringList &fieldNames, const QList<storage::Collation> &collations) const
    {
        std::pair<QStringList, QList<storage::Collation>> order;
        for (qsizetype i = 0; i < fieldNames.size(); ++i) {
            const TField *field = q->fieldByName(fieldNames.at(i));
            order.first.append(binding.columns().at(binding.indexOf(field)));
            order.second.append(field->kind() == FieldKind::Text
                                    ? collations.value(i, storage::Collation::Stored)
                                    : storage::Collation::Stored);
        }
        return order;
    }

    QStringList indexColumnsFor(const QString &name) const
    {
        if (name.trimmed().isEmpty())
            return {};
        const std::optional<QStringList> found = table->indexColumns(name.trimmed());
        if (!found)
            engineError(QStringLiteral("Index '%1' not found in %2").arg(name.trimmed(), table->described()));
        if (found->contains(QString()))
            engineError(QStringLiteral("Index '%1' of %2 is on an expression, not on fields")
                            .arg(name.trimmed(), table->described()));
        return *found;
    }

    // Forgets everything open() set up; leaves the cursor inactive without telling anyone.
    void release() noexcept
    {
        locks.reset();
        position.reset();
        editBase.reset();
        buffer.clear();
        changed.clear();
        binding.release();
        orderColumns.clear();
        table.reset();
        state = State::Inactive;
    }

    // --- writing ------------------------------------------------------------------------------

    // Leaves edit or insert for browse: the buffer and the lock go.
    void endRecord()
    {
        locks.unlock();
        editBase.reset();
        buffer.clear();
        changed.clear();
        setState(State::Browse);
    }

    // The companion write of a write, told the record's values (the buffer's, or a deleted row's)
    // and, for an update, the values it was read with.
    recordwriter::AlsoInside companionFor(TTable::Write::Kind kind,
                                          const std::optional<storage::Row> &gone = {}) const
    {
        if (!companion)
            return {};
        const auto byName = [this](const storage::Row &row) {
            QVariantMap values;
            for (int i = 0; i < binding.fields().size(); ++i) {
                const TField *field = binding.fields().at(i);
                values.insert(field->fieldName(),
                              filecolumns::fromStorage(row.values.value(i), field->kind()));
            }
            return values;
        };
        QVariantMap values;
        for (int i = 0; i < binding.fields().size(); ++i)
            values.insert(binding.fields().at(i)->fieldName(), buffer.value(i));
        QVariantMap before;
        if (gone)
            values = byName(*gone);
        else if (kind == TTable::Write::Kind::Update && editBase)
            before = byName(*editBase);
        return [this, kind, values, before](qint64 key) { companion({kind, key, values, before}); };
    }

    void postRecord(bool controlsFirst)
    {
        if (state != State::Edit && state != State::Insert)
            q->raise(QStringLiteral("Dataset not in edit or insert mode"));
        if (controlsFirst)
            writeControls();
        emit q->beforePost();
        storage::WriteOutcome outcome = storage::WriteOutcome::Done;
        const qint64 key = engine([&] {
            if (state == State::Insert) {
                locks.setWritingInsert(true);
                const auto written = qScopeGuard([this] { locks.setWritingInsert(false); });
                return recordwriter::insertRecord(*table, binding, buffer,
                                                  companionFor(TTable::Write::Kind::Insert));
            }
            outcome = recordwriter::updateRecord(*table, binding, buffer, changed, *editBase,
                                                 companionFor(TTable::Write::Kind::Update));
            return editBase->key;
        });
        if (outcome != storage::WriteOutcome::Done)
            dropStaleEdit(outcome);
        // The record is written: whatever the re-read does, the cursor browses from here, and a
        // re-read that fails says that the record was saved all the same.
        endRecord();
        try {
            standAgainOn(key);
        } catch (const EDatabaseError &error) {
            QString why = error.message();
            if (why.startsWith(q->objectName() + QStringLiteral(": ")))
                why.remove(0, q->objectName().size() + 2);
            engineError(QStringLiteral("The record was saved, but it could not be shown again: %1").arg(why));
        }
    }

    // The record as a person knows it: its code and its name as read.
    QString recordTitle(const storage::Row &row) const
    {
        QString code;
        QString name;
        for (int i = 0; i < binding.fields().size() && i < row.values.size(); ++i) {
            const TField *field = binding.fields().at(i);
            const QVariant value = filecolumns::fromStorage(row.values.at(i), field->kind());
            if (value.isNull())
                continue;
            if (code.isEmpty() && field->kind() == FieldKind::Number &&
                field->fieldName().startsWith(QStringLiteral("Codigo"), Qt::CaseInsensitive))
                code = fieldtext::formatNumber(value.toDouble(), QLocale());
            else if (name.isEmpty() && field->kind() == FieldKind::Text &&
                     field->fieldName().startsWith(QStringLiteral("Nome"), Qt::CaseInsensitive))
                name = value.toString().trimmed();
        }
        if (!code.isEmpty() && !name.isEmpty())
            return QStringLiteral("O registro de código %1 (%2)").arg(code, name);
        if (!code.isEmpty())
            return QStringLiteral("O registro de código %1").arg(code);
        if (!name.isEmpty())
            return QStringLiteral("O registro de %1").arg(name);
        return QStringLiteral("O registro");
    }

    // Another desk or program changed or deleted the record since Edit read it: the edit is
    // dropped, the cursor shows the record as it is now (or the one after a deleted record) in
    // browse state, and the person is told in plain words to make the change again.
    [[noreturn]] void dropStaleEdit(storage::WriteOutcome outcome)
    {
        const QString title = recordTitle(*editBase);
        const qint64 key = editBase->key;
        endRecord();
        standAgainOn(key);
        engineError(outcome == storage::WriteOutcome::Deleted
                        ? QStringLiteral("%1 foi excluído por outro usuário ou programa enquanto você o "
                                         "alterava. A sua alteração não foi salva; se ainda for preciso, "
                                         "inclua o registro de novo e faça a alteração novamente.")
                              .arg(title)
                        : QStringLiteral("%1 foi alterado por outro usuário ou programa enquanto você o "
                                         "alterava. A sua alteração não foi salva; o registro é mostrado "
                                         "como está gravado agora: faça a alteração novamente.")
                              .arg(title));
    }

    // After Post or Cancel: the record as it is in the file now, else the one after it. A failed
    // read leaves the cursor browsing the record as it was read before, and says why.
    void standAgainOn(qint64 key)
    {
        const std::optional<storage::Row> before = position.current();
        try {
            engine([&] {
                if (!position.standOn(key) && before)
                    position.standNear(*before);
            });
        } catch (...) {
            position.dropReadAhead();
            recordChanged();
            throw;
        }
        recordChanged();
    }

    void cancelRecord()
    {
        if (state != State::Edit && state != State::Insert)
            return;
        const std::optional<qint64> edited = editBase ? std::optional<qint64>(editBase->key) : std::nullopt;
        endRecord();
        // Another program may have changed the record (a Post refused as stale): show it as it is.
        if (edited)
            standAgainOn(*edited);
        else
            recordChanged();
    }
};

} // namespace tivelmar
