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
#include "data/storage/rowreader.h"
#include "data/storage/storagetable.h"
#include "data/tdatasource.h"
#include "data/tfield.h"

#include <QSet>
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
    QList<storage::Collation> orderCollations;
    // An order set for a while (a report's), by field; empty for the index's order.
    QStringList sortFields;
    QList<storage::Collation> sortCollations;
    CursorPosition position;

    // The record being edited (as read at Edit, for the check at Post) or inserted.
    std::optional<storage::Row> editBase;
    QVariantList buffer;
    QSet<int> changed;

    int disableCount = 0;
    State stateBeforeDisable = State::Inactive;
    quint64 generationBeforeDisable = 0;

    QList<QPointer<TDataSource>> sources;

    explicit Private(TTable *owner)
        : q(owner)
    {}

    // --- errors -------------------------------------------------------------------------------

    QString prefixed(const QString &text) const
    {
        return q->objectName().isEmpty() ? text : q->objectName() + QStringLiteral(": ") + text;
    }

    // Runs f, putting the cursor's name in front of an engine error.
    template <class F> auto engine(F &&f) -> decltype(f())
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

    void checkWritable() const
    {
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

    void makeReader()
    {
        storage::ReadSpec spec{binding.columns(), orderColumns, {}, orderCollations};
        if (filtered && !filter.trimmed().isEmpty()) {
            const FilterExpression expression =
                engine([&] { return FilterExpression::parse(filter, *table); });
            spec.condition = {expression.sql, expression.values};
        }
        storage::Table *raw = table.get();
        position.setReader(engine([&] { return table->reader(spec); }), raw);
    }

    // The order the reader follows: the order set for a while, else the index's. Throws for a
    // field or index the table lacks, leaving the order as it was.
    void chooseOrder()
    {
        if (sortFields.isEmpty()) {
            orderColumns = indexColumnsFor(indexName);
            orderCollations.clear();
            return;
        }
        QStringList columns;
        QList<storage::Collation> collations;
        for (qsizetype i = 0; i < sortFields.size(); ++i) {
            const TField *field = q->fieldByName(sortFields.at(i));
            columns.append(binding.columns().at(binding.indexOf(field)));
            // Folding and months compare text; other kinds keep their own order.
            collations.append(field->kind() == FieldKind::Text
                                  ? sortCollations.value(i, storage::Collation::Stored)
                                  : storage::Collation::Stored);
        }
        orderColumns = columns;
        orderCollations = collations;
    }

    // After a change of order or filter: a new reader, on the same record if it is still there.
    void readAgainInOrder()
    {
        const std::optional<storage::Row> was = position.current();
        makeReader();
        engine([&] {
            if (!was || !position.standOn(was->key))
                position.first();
        });
        recordChanged();
    }

    QStringList indexColumnsFor(const QString &name) const
    {
        if (name.trimmed().isEmpty())
            return {};
        const std::optional<QStringList> found = table->indexColumns(name.trimmed());
        if (!found)
            engineError(QStringLiteral("Index '%1' not found in the table file %2")
                            .arg(name.trimmed(), table->location()));
        if (found->contains(QString()))
            engineError(QStringLiteral("Index '%1' of the table file %2 is on an expression, not on fields")
                            .arg(name.trimmed(), table->location()));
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
        orderCollations.clear();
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

    void postRecord(bool controlsFirst)
    {
        if (state != State::Edit && state != State::Insert)
            q->raise(QStringLiteral("Dataset not in edit or insert mode"));
        if (controlsFirst)
            writeControls();
        const qint64 key = engine([&] {
            if (state == State::Insert)
                return recordwriter::insertRecord(*table, binding, buffer);
            recordwriter::updateRecord(*table, binding, buffer, changed, *editBase);
            return editBase->key;
        });
        // The record is written: whatever the re-read does, the cursor browses from here.
        endRecord();
        standAgainOn(key);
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
