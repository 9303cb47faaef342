#include "data/ttable.h"

#include "core/errors.h"
#include "data/cursorposition.h"
#include "data/datalink.h"
#include "data/enginesession.h"
#include "data/fieldbinding.h"
#include "data/fieldvalue.h"
#include "data/filterexpression.h"
#include "data/recordwriter.h"
#include "data/storage/recordlocks.h"
#include "data/storage/rowreader.h"
#include "data/storage/storagetable.h"
#include "data/tdatasource.h"
#include "data/tfield.h"

#include <QSet>
#include <algorithm>

namespace tivelmar {

namespace {
const char recordLockedMessage[] = "Record locked by another user.";
const char tableLockedMessage[] = "Table locked by another user.";
const char recordGoneMessage[] = "The record was deleted by another cursor or program";
} // namespace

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
    std::unique_ptr<storage::RecordLocks> locks;
    FieldBinding binding;
    QStringList orderColumns;
    CursorPosition position;

    // The record being edited (as read at Edit, for the check at Post) or inserted.
    std::optional<storage::Row> editBase;
    qint64 lockedKey = 0;
    bool insertLocked = false;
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

    storage::RecordLocks &recordLocks()
    {
        if (!locks)
            locks = engine([&] { return table->recordLocks(); });
        return *locks;
    }

    void lockRecord(qint64 key)
    {
        if (!engine([&] { return recordLocks().tryLockRecord(key); }))
            engineError(QString::fromLatin1(recordLockedMessage));
        lockedKey = key;
    }

    void lockInsert()
    {
        if (!engine([&] { return recordLocks().tryLockInsert(); }))
            engineError(QString::fromLatin1(tableLockedMessage));
        insertLocked = true;
    }

    void unlock() noexcept
    {
        if (!locks)
            return;
        if (lockedKey != 0)
            locks->unlockRecord(lockedKey);
        if (insertLocked)
            locks->unlockInsert();
        lockedKey = 0;
        insertLocked = false;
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
        storage::ReadSpec spec{binding.columns(), orderColumns, {}};
        if (filtered && !filter.trimmed().isEmpty()) {
            const FilterExpression expression =
                engine([&] { return FilterExpression::parse(filter, *table); });
            spec.condition = {expression.sql, expression.values};
        }
        storage::Table *raw = table.get();
        position.setReader(engine([&] { return table->reader(spec); }), raw);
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
        unlock();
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
        unlock();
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

// ------------------------------------------------------------------------------------------------

TTable::TTable(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{}

TTable::~TTable()
{
    // Silent: the window around this cursor is being torn down.
    d->release();
}

QString TTable::databaseName() const
{
    return d->databaseName;
}

void TTable::setDatabaseName(const QString &name)
{
    if (name == d->databaseName)
        return;
    if (d->state != State::Inactive)
        raise(QStringLiteral("Cannot perform this operation on an open dataset"));
    d->databaseName = name;
}

QString TTable::tableName() const
{
    return d->tableName;
}

void TTable::setTableName(const QString &name)
{
    if (name == d->tableName)
        return;
    if (d->state != State::Inactive)
        raise(QStringLiteral("Cannot perform this operation on an open dataset"));
    d->tableName = name;
}

QString TTable::indexName() const
{
    return d->indexName;
}

void TTable::setIndexName(const QString &name)
{
    if (name == d->indexName)
        return;
    if (d->state == State::Inactive) {
        d->indexName = name;
        return;
    }
    checkBrowseMode();
    const QStringList order = d->indexColumnsFor(name);
    const std::optional<storage::Row> was = d->position.current();
    d->indexName = name;
    d->orderColumns = order;
    d->makeReader();
    d->engine([&] {
        if (!was || !d->position.standOn(was->key))
            d->position.first();
    });
    d->recordChanged();
}

TDataSource *TTable::masterSource() const
{
    return d->masterSource;
}

void TTable::setMasterSource(TDataSource *source)
{
    d->masterSource = source;
}

QString TTable::masterFields() const
{
    return d->masterFields;
}

void TTable::setMasterFields(const QString &fields)
{
    if (!fields.trimmed().isEmpty() && d->state != State::Inactive && d->masterSource)
        raise(QStringLiteral("Linking to a master source by MasterFields is not supported"));
    d->masterFields = fields;
}

bool TTable::isActive() const
{
    return d->state != State::Inactive;
}

void TTable::setActive(bool active)
{
    if (d->loading) {
        d->storedActive = active;
        return;
    }
    if (active)
        open();
    else
        close();
}

void TTable::beginLoading()
{
    d->loading = true;
}

void TTable::loaded()
{
    const bool wanted = d->loading && d->storedActive;
    d->loading = false;
    d->storedActive = false;
    if (wanted)
        open();
}

void TTable::open()
{
    if (d->state != State::Inactive)
        return;
    try {
        d->engine([&] { d->table = EngineSession::instance().openTable(d->databaseName, d->tableName); });
        if (!d->masterFields.trimmed().isEmpty() && d->masterSource)
            raise(QStringLiteral("Linking to a master source by MasterFields is not supported"));
        d->orderColumns = d->indexColumnsFor(d->indexName);
        d->binding.bind(*this, *d->table);
        d->makeReader();
        d->engine([&] { d->position.first(); });
    } catch (...) {
        d->release();
        throw;
    }
    d->setState(State::Browse);
    d->recordChanged();
}

void TTable::close()
{
    if (d->state == State::Inactive)
        return;
    const State was = d->state;
    d->release();
    d->state = was; // so that setState reports the change
    d->setState(State::Inactive);
}

bool TTable::isReadOnly() const
{
    return d->table && d->table->isReadOnly();
}

void TTable::refresh()
{
    d->checkActive();
    checkBrowseMode();
    d->engine([&] {
        const std::optional<storage::Row> was = d->position.current();
        if (!was)
            d->position.first();
        else if (!d->position.standOn(was->key))
            d->position.standNear(*was);
    });
    d->recordChanged();
}

TTable::State TTable::state() const
{
    return d->state;
}

bool TTable::isEmpty() const
{
    return d->state != State::Insert && !d->position.current();
}

bool TTable::bof() const
{
    return d->position.bof();
}

bool TTable::eof() const
{
    return d->position.eof();
}

bool TTable::isModified() const
{
    return !d->changed.isEmpty();
}

void TTable::first()
{
    d->checkActive();
    checkBrowseMode();
    d->engine([&] { d->position.first(); });
    d->recordChanged();
}

void TTable::last()
{
    d->checkActive();
    checkBrowseMode();
    d->engine([&] { d->position.last(); });
    d->recordChanged();
}

void TTable::prior()
{
    d->checkActive();
    checkBrowseMode();
    d->engine([&] { d->position.step(-1); });
    d->recordChanged();
}

void TTable::next()
{
    d->checkActive();
    checkBrowseMode();
    d->engine([&] { d->position.step(+1); });
    d->recordChanged();
}

void TTable::insert()
{
    d->checkActive();
    d->checkWritable();
    checkBrowseMode();
    d->lockInsert();
    d->buffer = QVariantList(d->binding.fields().size());
    d->changed.clear();
    d->setState(State::Insert);
    d->recordChanged();
}

void TTable::edit()
{
    d->checkActive();
    if (d->state == State::Edit || d->state == State::Insert)
        return;
    d->checkWritable();
    if (!d->position.current()) {
        insert();
        return;
    }
    const qint64 key = d->position.current()->key;
    d->lockRecord(key);
    // Edit the record as it is in the file now that nobody else can change it, not as it was
    // read ahead.
    try {
        d->engine([&] {
            if (!d->position.standOn(key))
                throw EDBEngineError(QString::fromLatin1(recordGoneMessage));
        });
    } catch (...) {
        d->unlock();
        throw;
    }
    d->editBase = d->position.current();
    d->buffer.clear();
    for (int i = 0; i < d->binding.fields().size(); ++i)
        d->buffer.append(d->storedValue(i));
    d->changed.clear();
    d->setState(State::Edit);
    d->recordChanged();
}

void TTable::post()
{
    d->checkActive();
    d->postRecord(true);
}

void TTable::cancel()
{
    d->checkActive();
    d->cancelRecord();
}

void TTable::deleteRecord()
{
    d->checkActive();
    if (d->state == State::Insert) {
        d->cancelRecord();
        return;
    }
    d->checkWritable();
    if (!d->position.current())
        raise(QStringLiteral("Cannot perform this operation on an empty dataset"));
    const storage::Row gone = *d->position.current();
    const bool heldBefore = d->lockedKey == gone.key;
    if (!heldBefore)
        d->lockRecord(gone.key);
    try {
        d->engine([&] { recordwriter::deleteRecord(*d->table, gone.key); });
    } catch (...) {
        if (!heldBefore)
            d->unlock();
        throw;
    }
    d->unlock();
    d->editBase.reset();
    d->buffer.clear();
    d->changed.clear();
    d->setState(State::Browse);
    d->engine([&] { d->position.standNear(gone); });
    d->recordChanged();
}

void TTable::checkBrowseMode()
{
    d->checkActive();
    if (d->state != State::Edit && d->state != State::Insert)
        return;
    d->writeControls();
    if (!d->changed.isEmpty())
        d->postRecord(false);
    else
        d->cancelRecord();
}

const QList<TField *> &TTable::fields() const
{
    return d->binding.fields();
}

TField *TTable::findField(const QString &fieldName) const
{
    // Before open, the declared list is what the cursor will present.
    QList<TField *> candidates = d->binding.fields();
    if (d->state == State::Inactive)
        candidates = findChildren<TField *>(QString(), Qt::FindDirectChildrenOnly);
    for (TField *field : std::as_const(candidates))
        if (field->fieldName() == fieldName)
            return field;
    for (TField *field : std::as_const(candidates))
        if (field->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}

TField *TTable::fieldByName(const QString &fieldName) const
{
    TField *field = findField(fieldName);
    if (!field)
        raise(QStringLiteral("Field '%1' not found").arg(fieldName));
    return field;
}

QVariant TTable::bookmark() const
{
    if (d->state == State::Inactive || d->state == State::Insert || !d->position.current())
        return {};
    return QVariant::fromValue<qlonglong>(d->position.current()->key);
}

bool TTable::bookmarkValid(const QVariant &bookmark) const
{
    if (d->state == State::Inactive || bookmark.isNull())
        return false;
    return d->engine([&] { return d->position.reader()->byKey(bookmark.toLongLong()).has_value(); });
}

void TTable::gotoBookmark(const QVariant &bookmark)
{
    d->checkActive();
    checkBrowseMode();
    if (bookmark.isNull() || !d->engine([&] { return d->position.standOn(bookmark.toLongLong()); }))
        raise(QStringLiteral("Record not found"));
    d->recordChanged();
}

void TTable::disableControls()
{
    if (d->disableCount++ == 0) {
        d->stateBeforeDisable = d->state;
        d->generationBeforeDisable = d->binding.generation();
    }
}

void TTable::enableControls()
{
    if (d->disableCount == 0 || --d->disableCount > 0)
        return;
    const State before = d->stateBeforeDisable;
    // Fields remade meanwhile (a close and open) count as a change of activity: the links look
    // their fields up again instead of holding the old ones.
    const bool remade = d->generationBeforeDisable != d->binding.generation();
    if (remade || (before == State::Inactive) != (d->state == State::Inactive))
        d->notify([](DataLink *link) { link->activeChanged(); });
    if (before != d->state)
        d->notify([](DataLink *link) { link->editingChanged(); });
    d->recordChanged();
}

bool TTable::controlsDisabled() const
{
    return d->disableCount > 0;
}

QString TTable::filter() const
{
    return d->filter;
}

void TTable::setFilter(const QString &filter)
{
    if (filter == d->filter)
        return;
    if (d->state == State::Inactive || !d->filtered) {
        d->filter = filter;
        return;
    }
    checkBrowseMode();
    const QString previous = d->filter;
    d->filter = filter;
    try {
        d->makeReader();
    } catch (...) {
        d->filter = previous;
        d->makeReader();
        throw;
    }
    d->engine([&] { d->position.first(); });
    d->recordChanged();
}

bool TTable::isFiltered() const
{
    return d->filtered;
}

void TTable::setFiltered(bool on)
{
    if (on == d->filtered)
        return;
    if (d->state == State::Inactive) {
        d->filtered = on;
        return;
    }
    checkBrowseMode();
    d->filtered = on;
    try {
        d->makeReader();
    } catch (...) {
        d->filtered = !on;
        d->makeReader();
        throw;
    }
    d->engine([&] { d->position.first(); });
    d->recordChanged();
}

quint64 TTable::fieldsGeneration() const
{
    return d->binding.generation();
}

std::shared_ptr<storage::Table> TTable::storageTable() const
{
    return d->table;
}

QVariant TTable::fieldValue(const TField *field) const
{
    const int index = d->binding.indexOf(field);
    if (index < 0)
        return {};
    if (d->state == State::Edit || d->state == State::Insert)
        return d->buffer.at(index);
    return d->storedValue(index);
}

void TTable::setFieldValue(TField *field, const QVariant &value)
{
    d->checkActive();
    if (d->state != State::Edit && d->state != State::Insert)
        raise(QStringLiteral("Dataset not in edit or insert mode"));
    const int index = d->binding.indexOf(field);
    if (index < 0)
        raise(QStringLiteral("Field '%1' not found").arg(field->fieldName()));
    d->buffer[index] = fieldvalue::normalized(*field, value);
    d->changed.insert(index);
    d->notify([field](DataLink *link) { link->fieldChanged(field); });
}

void TTable::attachDataSource(TDataSource *source)
{
    if (source && !d->sources.contains(source))
        d->sources.append(source);
}

void TTable::detachDataSource(TDataSource *source)
{
    d->sources.removeAll(source);
    d->sources.removeAll(nullptr);
}

void TTable::raise(const QString &text) const
{
    databaseError(text, objectName());
}

} // namespace tivelmar
