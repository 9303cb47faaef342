/*
 * Reads and changes the settings of a table: its names, index, filter, master link and whether it
 * is open. On a closed table a setter mostly just stores the value. On an open one, the database
 * and table names are refused, while a new index or an active filter rebuilds the reader, moves
 * the position and then announces the record. While loading, a request to open is held back until
 * loaded() acts on it.
 */
#include "data/ttable.h"

#include "data/ttableprivate.h"

namespace tivelmar {

QString TTable::databaseName() const
{
    return d->databaseName;
}

void TTable::setDatabaseName(const QString &name)
{
    // Setting the same name again passes even on an open table, because equality is tested before
    // the state.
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
    // The column order and the current row are both fetched before anything is changed, since
    // makeReader() works from the new settings.
    const QStringList order = d->indexColumnsFor(name);
    const std::optional<storage::Row> was = d->position.current();
    d->indexName = name;
    d->orderColumns = order;
    d->makeReader();
    d->engine([&] {
        // The same record stays current under the new order; without a former row, or when its key
        // can't be found, the first one is taken.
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
    // Refused only when the table is open, a master source is set and the text is more than
    // blanks; otherwise the text is just stored.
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
    // During loading the other properties may not be set yet, so the wish is only remembered.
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
    // Read before both flags are cleared. They are cleared before open(), so a failed opening
    // doesn't leave the table in loading mode, and a second call opens nothing.
    const bool wanted = d->loading && d->storedActive;
    d->loading = false;
    d->storedActive = false;
    if (wanted)
        open();
}

QString TTable::filter() const
{
    return d->filter;
}

void TTable::setFilter(const QString &filter)
{
    if (filter == d->filter)
        return;
    // A filter that isn't switched on affects no rows, so the reader can stay as it is.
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
        // The old text goes back first, because the second makeReader() must build from it; the
        // caller still gets the error.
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
        // Equal values returned above, so !on is the former setting.
        d->filtered = !on;
        d->makeReader();
        throw;
    }
    d->engine([&] { d->position.first(); });
    d->recordChanged();
}

} // namespace tivelmar
