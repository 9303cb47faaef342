/*
 * A cursor over one stored table, with its position, field binding, locks and edit buffer kept in
 * Private. open() leads from Inactive to Browse, edit() and insert() lead on to Edit and Insert,
 * and posting, cancelling or deleting ends the change. Moves first call checkBrowseMode(), which
 * settles a record being changed, and end with recordChanged(). Field reads come from the buffer
 * while a record is being changed and from the stored row otherwise. While browsing, a timer
 * compares change tokens to pick up writes made elsewhere.
 */
#include "data/ttable.h"

#include "data/ttableprivate.h"

#include "core/eventwait.h"

namespace tivelmar {

namespace {
// Another desk's change shows within a second: twice a second is cheap for both engines (a
// server's notifications are read without a round trip; a file's data version is one small read).
constexpr int followIntervalMs = 500;
} // namespace

TTable::TTable(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
    // A child of this object, so Qt deletes it; it does not run until open() starts it.
    d->follow = new QTimer(this);
    d->follow->setInterval(followIntervalMs);
    // Coarse timers may drift by about 5%, here some 25 ms, which lets the system group its
    // wake-ups.
    d->follow->setTimerType(Qt::CoarseTimer);
    connect(d->follow, &QTimer::timeout, this, &TTable::followStoredChange);
}

TTable::~TTable()
{
    // Silent: the window around this cursor is being torn down.
    d->release();
}

void TTable::open()
{
    if (d->state != State::Inactive)
        return;
    try {
        // The table comes first because bind() dereferences it.
        d->engine([&] { d->table = EngineSession::instance().openTable(d->databaseName, d->tableName); });
        if (!d->masterFields.trimmed().isEmpty() && d->masterSource)
            raise(QStringLiteral("Linking to a master source by MasterFields is not supported"));
        d->orderColumns = d->indexColumnsFor(d->indexName);
        d->binding.bind(*this, *d->table);
        d->makeReader();
        d->engine([&] { d->position.first(); });
    } catch (...) {
        // The state has not yet left Inactive, so giving back what was acquired is enough, and
        // open() can be tried again.
        d->release();
        throw;
    }
    d->setState(State::Browse);
    d->recordChanged();
    // The starting point that followStoredChange() compares later tokens with.
    d->followedToken = d->table->changeToken();
    d->follow->start();
}

// Unlike the moves, this does not go through checkBrowseMode(), so a record being changed is not
// posted from here.
void TTable::close()
{
    if (d->state == State::Inactive)
        return;
    d->follow->stop();
    const State was = d->state;
    d->release();
    d->state = was; // so that setState reports the change
    d->setState(State::Inactive);
}

bool TTable::isReadOnly() const
{
    return d->table && d->table->isReadOnly();
}

QString TTable::damage() const
{
    return d->table ? d->table->damage() : QString();
}

void TTable::refresh()
{
    d->checkActive();
    checkBrowseMode();
    d->engine([&] {
        // Copied before moving, because the old row is still needed if its key is gone. Standing
        // on key 7, the cursor stays there while standOn(7) succeeds; if the record was deleted,
        // standNear() looks for a place from the old row.
        const std::optional<storage::Row> was = d->position.current();
        if (!was)
            d->position.first();
        else if (!d->position.standOn(was->key))
            d->position.standNear(*was);
    });
    d->recordChanged();
}

void TTable::undelete(qint64 key)
{
    d->checkActive();
    checkBrowseMode();
    // The engine's own words (a key in the table already, none kept), as the database tool says them.
    d->table->undelete(key, [this, key] {
        // A restored record reaches the companion as an insert, built from the row as read back by
        // its key; when no row comes back, the companion is not called.
        if (!d->companion)
            return;
        if (const std::optional<storage::Row> back = d->position.reader()->byKey(key))
            d->companionFor(Write::Kind::Insert, back)(key);
    });
    refresh();
}

void TTable::followStoredChange()
{
    // The row must not move under someone changing it, nor under code that has disabled the
    // controls for its own walk. A skipped tick loses nothing, since the token is compared again
    // at the next one.
    if (d->state != State::Browse || d->disableCount > 0 || EventWait::active())
        return;
    bool gone = false;
    try {
        const quint64 token = d->table->changeToken();
        if (token == d->followedToken)
            return;
        // Noted before the rows are read again, so a write that lands during the reading shows as
        // a new token at the next tick.
        d->followedToken = token;
        const std::optional<storage::Row> was = d->position.current();
        // Rows read ahead date from before the change and would otherwise be shown as current.
        d->position.dropReadAhead();
        if (!was)
            d->position.first();
        else if (!d->position.standOn(was->key)) {
            d->position.standNear(*was);
            gone = true;
        }
    } catch (const Exception &) {
        return; // the server or the file does not answer now: the next action says so
    }
    d->recordChanged();
    // Comes after recordChanged(), so the neighbour is in place before the message speaks of it.
    if (gone)
        emit notice(
            QStringLiteral("O registro mostrado foi excluído em outra estação; mostrando o vizinho."));
}

TTable::State TTable::state() const
{
    return d->state;
}

bool TTable::isEmpty() const
{
    // A record being inserted counts as present although it is not stored yet.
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

// Goes further than isModified(): it also asks the links about input they have not handed to the
// cursor. It only looks, and writes nothing to the buffer.
bool TTable::hasPendingChanges() const
{
    if (d->state != State::Edit && d->state != State::Insert)
        return false;
    if (!d->changed.isEmpty())
        return true;
    bool pending = false;
    d->notify([&pending](DataLink *link) { pending = pending || link->isModified(); });
    return pending;
}

void TTable::first()
{
    d->checkActive();
    // May post the record being changed; if that throws, the move does not happen and the cursor
    // stays where it was.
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

bool TTable::findNext(const storage::FindSpec &find)
{
    d->checkActive();
    checkBrowseMode();
    storage::FindSpec columns = find;
    // Turns the caller's field name into the bound column's name; fieldByName() raises if there is
    // no such field.
    columns.textColumn = d->binding.columns().at(d->binding.indexOf(fieldByName(find.textColumn)));
    if (!find.numberColumn.isEmpty())
        columns.numberColumn = d->binding.columns().at(d->binding.indexOf(fieldByName(find.numberColumn)));
    const bool found = d->engine([&] {
        const std::optional<storage::Row> row =
            d->position.reader()->findNext(d->position.current(), columns);
        // Counts as found only if the cursor can also stand on it, because the row may go between
        // the two reads.
        return row && d->position.standOn(row->key);
    });
    if (found)
        d->recordChanged();
    return found;
}

void TTable::insert()
{
    d->checkActive();
    d->checkWritable();
    checkBrowseMode();
    // Taken before the buffer and state change, so a refused lock leaves the cursor browsing.
    d->lockInsert();
    // One null value per bound field: 32 fields give 32 blanks.
    d->buffer = QVariantList(d->binding.fields().size());
    d->changed.clear();
    // Set before newRecord() is emitted, because setFieldValue() raises outside Edit and Insert,
    // and handlers may fill in defaults.
    d->setState(State::Insert);
    emit newRecord();
    // Defaults set by newRecord() handlers do not count as changes, so leaving an otherwise
    // untouched new record cancels it instead of posting it.
    d->changed.clear();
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
                throw EDBEngineError(QString::fromLatin1(ttablemessages::recordGoneMessage));
        });
    } catch (...) {
        // Editing has not begun, so the lock just taken must not stay behind.
        d->locks.unlock();
        throw;
    }
    // Keeps the row as it stood when editing began, apart from the buffer that the fields write
    // to.
    d->editBase = d->position.current();
    // Copies each field in binding order, since fieldValue() and setFieldValue() use the same
    // index into the buffer.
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
    // A record being inserted is not stored yet, so dropping it is the whole deletion.
    if (d->state == State::Insert) {
        d->cancelRecord();
        return;
    }
    d->checkWritable();
    if (!d->position.current())
        raise(QStringLiteral("Cannot perform this operation on an empty dataset"));
    // A copy, because the companion and standNear() need the row after it has left the table.
    const storage::Row gone = *d->position.current();
    // During Edit the lock is already held. If the deletion fails, only a lock taken here is
    // released, so an edit in progress keeps its own.
    const bool heldBefore = d->locks.holdsRecord(gone.key);
    if (!heldBefore)
        d->lockRecord(gone.key);
    try {
        d->engine([&] {
            recordwriter::deleteRecord(*d->table, gone.key, d->companionFor(Write::Kind::Delete, gone));
        });
    } catch (...) {
        if (!heldBefore)
            d->locks.unlock();
        throw;
    }
    d->locks.unlock();
    d->editBase.reset();
    d->buffer.clear();
    d->changed.clear();
    d->setState(State::Browse);
    d->engine([&] { d->position.standNear(gone); });
    d->recordChanged();
}

// Settles a record being changed before the cursor leaves it. The controls write first, because
// that can add to the changed fields; testing earlier could drop what was just typed. A record
// with no changed field is cancelled, so nothing is stored for it.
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
    // An exact match is tried over the whole list before case is ignored, so a near match earlier
    // in the list cannot win.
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

// The bookmark is the record's key, not its place in the order, so it still finds the record after
// others are added or removed. A record being inserted has none.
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
    // Looks the key up through the reader without moving the cursor.
    return d->engine([&] { return d->position.reader()->byKey(bookmark.toLongLong()).has_value(); });
}

void TTable::gotoBookmark(const QVariant &bookmark)
{
    d->checkActive();
    checkBrowseMode();
    // Null is tested first because toLongLong() turns it into 0, which would then be looked up as
    // a key.
    if (bookmark.isNull() || !d->engine([&] { return d->position.standOn(bookmark.toLongLong()); }))
        raise(QStringLiteral("Record not found"));
    d->recordChanged();
}

void TTable::disableControls()
{
    // Calls nest, and only the outermost one remembers the state. After two calls, the first
    // enableControls() just counts down to 1 and the second notifies the links.
    if (d->disableCount++ == 0) {
        d->stateBeforeDisable = d->state;
        d->generationBeforeDisable = d->binding.generation();
    }
}

void TTable::enableControls()
{
    // A call without a matching disableControls() is ignored, so the count cannot go below zero.
    if (d->disableCount == 0 || --d->disableCount > 0)
        return;
    const State before = d->stateBeforeDisable;
    // Fields remade meanwhile (a close and open) count as a change of activity: the links look
    // their fields up again instead of holding the old ones.
    const bool remade = d->generationBeforeDisable != d->binding.generation();
    // True when the cursor went from closed to open or back. Browse to Edit compares false with
    // false, so that change is reported by editingChanged() alone.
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

quint64 TTable::fieldsGeneration() const
{
    return d->binding.generation();
}

// Shares ownership: the table object lives on after close() for as long as the caller holds it.
std::shared_ptr<storage::Table> TTable::storageTable() const
{
    return d->table;
}

std::unique_ptr<storage::RowReader> TTable::snapshotReader(const QString &filter, const QString &indexName,
                                                           const QStringList &orderFields,
                                                           const QList<storage::Collation> &collations,
                                                           const QStringList &readFields) const
{
    d->checkActive();
    auto [order, orderCollations] = d->fieldOrder(orderFields, collations);
    // Order fields from the caller win, then a named index, then the cursor's own order.
    if (orderFields.isEmpty())
        order = indexName.trimmed().isEmpty() ? d->orderColumns : d->indexColumnsFor(indexName);
    // A filter passed in replaces the cursor's own and is not combined with it; the cursor's
    // counts only while filtering is on.
    const QString condition = !filter.trimmed().isEmpty() ? filter : (d->filtered ? d->filter : QString());
    storage::ReadSpec spec = d->readSpec(order, condition, orderCollations);
    if (!readFields.isEmpty()) {
        // The named fields replace the default columns and are read in the order given.
        spec.columns.clear();
        for (const QString &name : readFields) {
            const int index = d->binding.indexOf(fieldByName(name));
            if (index < 0)
                raise(QStringLiteral("Field '%1' not found").arg(name));
            spec.columns.append(d->binding.columns().at(index));
        }
    }
    return d->engine([&] { return d->table->snapshotReader(spec); });
}

QVariant TTable::fieldValue(const TField *field) const
{
    const int index = d->binding.indexOf(field);
    // A field this cursor has not bound reads as blank, whereas writing to one raises an error.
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
    // Buffer and changed set are updated before the links hear of it, so a control reading back in
    // fieldChanged() gets the new value in its normalized form. Writing the value a field already
    // had still marks it as changed.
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
    // Also sweeps out entries that have become null.
    d->sources.removeAll(nullptr);
}

void TTable::setCompanionWrite(std::function<void(const Write &)> write)
{
    d->companion = std::move(write);
}

void TTable::raise(const QString &text) const
{
    // Adds the cursor's object name, so the message shows which cursor failed.
    databaseError(text, objectName());
}

} // namespace tivelmar
