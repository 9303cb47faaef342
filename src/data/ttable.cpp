#include "data/ttable.h"

#include "core/errors.h"
#include "data/datalink.h"
#include "data/enginesession.h"
#include "data/filterexpression.h"
#include "data/recordreader.h"
#include "data/tablefile.h"
#include "data/tdatasource.h"
#include "data/tfield.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <optional>

namespace tivelmar {

namespace {

// Rows read ahead of the current one; a move inside them needs no query.
constexpr int batchSize = 64;

QString cutToSize(const QString &text, int size)
{
    if (size <= 0)
        return text;
    qsizetype end = 0;
    for (int count = 0; end < text.size() && count < size; ++count)
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate())
                   ? 2
                   : 1;
    return text.left(end);
}

struct ChangeToken {
    quint64 local = 0;
    qint64 version = 0;
    bool operator==(const ChangeToken &) const = default;
};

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
    std::shared_ptr<TableFile> file;
    std::unique_ptr<RecordReader> reader;
    QList<TField *> fields;
    QList<QPointer<TField>> madeFields; // made at open for a cursor without a declared list
    QHash<const TField *, int> fieldIndex;
    QHash<TField *, int> declaredSizes; // text sizes as declared, put back at close
    QStringList columns;                // the file column of each field
    QStringList orderColumns;

    // Position: the current record and the rows read around it.
    std::optional<StoredRow> current;
    QList<StoredRow> batch;
    qsizetype batchPos = -1;
    ChangeToken batchToken;
    bool bof = true;
    bool eof = true;

    // The record being edited or inserted.
    QVariantList buffer;
    QSet<int> changed;

    int disableCount = 0;
    State stateBeforeDisable = State::Inactive;

    QList<QPointer<TDataSource>> sources;

    explicit Private(TTable *table)
        : q(table)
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

    void checkActive() const
    {
        if (state == State::Inactive)
            q->raise(QStringLiteral("Cannot perform this operation on a closed dataset"));
    }

    void checkWritable() const
    {
        if (file->isReadOnly())
            q->raise(QStringLiteral("Cannot modify a read-only dataset"));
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

    // --- reading ------------------------------------------------------------------------------

    ChangeToken token() { return {file->localChanges(), file->dataVersion()}; }

    void setBatch(QList<StoredRow> rows, qsizetype position)
    {
        batch = std::move(rows);
        batchPos = position;
        current = batch.isEmpty() ? std::nullopt : std::optional<StoredRow>(batch.at(batchPos));
    }

    // Drops what was read ahead if anything wrote to the file since.
    void dropStaleBatch()
    {
        const ChangeToken now = token();
        if (now != batchToken) {
            batch.clear();
            batchPos = -1;
            batchToken = now;
        }
    }

    void readFirst()
    {
        dropStaleBatch();
        setBatch(reader->first(batchSize), 0);
        bof = true;
        eof = !current;
    }

    void readLast()
    {
        dropStaleBatch();
        QList<StoredRow> rows = reader->last(batchSize);
        std::reverse(rows.begin(), rows.end());
        const qsizetype lastRow = rows.size() - 1;
        setBatch(std::move(rows), lastRow);
        eof = true;
        bof = !current;
    }

    void moveBy(int direction)
    {
        dropStaleBatch();
        if (!current) {
            readFirst();
            return;
        }
        const qsizetype target = batchPos + direction;
        if (!batch.isEmpty() && target >= 0 && target < batch.size()) {
            batchPos = target;
            current = batch.at(batchPos);
            bof = eof = false;
            return;
        }
        QList<StoredRow> rows =
            direction > 0 ? reader->after(*current, batchSize) : reader->before(*current, batchSize);
        if (rows.isEmpty()) {
            (direction > 0 ? eof : bof) = true;
            return;
        }
        if (direction > 0) {
            setBatch(std::move(rows), 0);
        } else {
            std::reverse(rows.begin(), rows.end());
            const qsizetype lastRow = rows.size() - 1;
            setBatch(std::move(rows), lastRow);
        }
        bof = eof = false;
    }

    // Stands on the record with that rowid, read afresh; false when it is gone.
    bool standOn(qint64 rowid)
    {
        batchToken = token();
        const std::optional<StoredRow> row = reader->byRowid(rowid);
        if (!row)
            return false;
        setBatch({*row}, 0);
        bof = eof = false;
        return true;
    }

    // After the record at 'gone' disappeared: the next record, else the previous, else none.
    void standNear(const StoredRow &gone)
    {
        batchToken = token();
        QList<StoredRow> rows = reader->after(gone, batchSize);
        if (!rows.isEmpty()) {
            setBatch(std::move(rows), 0);
            bof = eof = false;
            return;
        }
        rows = reader->before(gone, batchSize);
        std::reverse(rows.begin(), rows.end());
        const qsizetype lastRow = rows.size() - 1;
        setBatch(std::move(rows), lastRow);
        bof = false;
        eof = true;
        if (!current)
            bof = true;
    }

    QVariant storedValue(int index) const
    {
        return current ? filecolumns::fromStorage(current->values.at(index), fields.at(index)->kind())
                       : QVariant();
    }

    // --- opening ------------------------------------------------------------------------------

    void bindFields()
    {
        QList<TField *> declared;
        for (QObject *child : q->children())
            if (auto *field = qobject_cast<TField *>(child))
                declared.append(field);
        if (declared.isEmpty()) {
            for (const FileColumn &column : file->columns()) {
                TField *field = nullptr;
                switch (filecolumns::naturalFieldKind(column.kind)) {
                case FieldKind::Number:
                    field = new TFloatField(q); // owned by the cursor, deleted at close
                    break;
                case FieldKind::Date:
                    field = new TDateField(q);
                    break;
                case FieldKind::Text:
                    field = new TStringField(q);
                    field->setSize(column.kind == FileKind::String ? column.size
                                                                   : std::numeric_limits<int>::max());
                    break;
                }
                field->setFieldName(column.name);
                field->setObjectName(q->objectName() + QString(column.name).remove(u'-'));
                madeFields.append(field);
                fields.append(field);
                columns.append(column.name);
            }
        } else {
            for (TField *field : std::as_const(declared)) {
                const FileColumn *column = file->column(field->fieldName());
                if (!column)
                    q->raise(QStringLiteral("Field '%1' not found").arg(field->fieldName()));
                if (!filecolumns::binds(field->kind(), column->kind))
                    q->raise(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                                 .arg(field->fieldName(), filecolumns::kindName(field->kind()),
                                      filecolumns::kindName(*column)));
                if (field->kind() == FieldKind::Text) {
                    declaredSizes.insert(field, field->size());
                    if (column->size > 0 && column->size < field->size())
                        field->setSize(column->size);
                }
                fields.append(field);
                columns.append(column->name);
            }
        }
        for (int i = 0; i < fields.size(); ++i)
            fieldIndex.insert(fields.at(i), i);
    }

    void makeReader()
    {
        QString condition;
        QVariantList values;
        if (filtered && !filter.trimmed().isEmpty()) {
            const FilterExpression expression =
                engine([&] { return FilterExpression::parse(filter, *file); });
            condition = expression.sql;
            values = expression.values;
        }
        reader = std::make_unique<RecordReader>(*file, columns, orderColumns, condition, values);
        batch.clear();
        batchPos = -1;
    }

    QStringList indexColumnsFor(const QString &name) const
    {
        if (name.trimmed().isEmpty())
            return {};
        const std::optional<QStringList> found = file->indexColumns(name.trimmed());
        if (!found)
            throw EDBEngineError(prefixed(QStringLiteral("Index '%1' not found in the table file %2")
                                              .arg(name.trimmed(), file->path())));
        if (found->contains(QString()))
            throw EDBEngineError(
                prefixed(QStringLiteral("Index '%1' of the table file %2 is on an expression, not on fields")
                             .arg(name.trimmed(), file->path())));
        return *found;
    }

    // Forgets everything open() set up; leaves the cursor inactive without telling anyone.
    void release()
    {
        reader.reset();
        current.reset();
        batch.clear();
        batchPos = -1;
        buffer.clear();
        changed.clear();
        for (auto it = declaredSizes.cbegin(); it != declaredSizes.cend(); ++it)
            it.key()->setSize(it.value());
        declaredSizes.clear();
        for (const QPointer<TField> &field : std::as_const(madeFields))
            delete field.data();
        madeFields.clear();
        fields.clear();
        fieldIndex.clear();
        columns.clear();
        orderColumns.clear();
        file.reset();
        bof = eof = true;
        state = State::Inactive;
    }

    // --- writing ------------------------------------------------------------------------------

    QVariant normalized(const TField *field, const QVariant &value) const
    {
        if (value.isNull())
            return {};
        switch (field->kind()) {
        case FieldKind::Number: {
            bool ok = false;
            double number = 0;
            if (value.typeId() == QMetaType::QString) {
                const std::optional<double> parsed = fieldtext::parseNumber(value.toString(), QLocale::c());
                ok = parsed.has_value();
                number = parsed.value_or(0);
            } else {
                number = value.toDouble(&ok);
            }
            if (!ok || !std::isfinite(number))
                throw EConvertError(fieldtext::invalidNumberMessage(value.toString(), field->fieldName()));
            return number;
        }
        case FieldKind::Date: {
            QDate date;
            if (value.typeId() == QMetaType::QDate)
                date = value.toDate();
            else if (value.typeId() == QMetaType::QDateTime)
                date = value.toDateTime().date();
            else
                date = QDate::fromString(value.toString(), Qt::ISODate);
            if (!date.isValid())
                throw EConvertError(fieldtext::invalidDateMessage(value.toString()));
            return date;
        }
        case FieldKind::Text: {
            const QString text = cutToSize(value.toString(), field->size());
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        }
        return {};
    }

    // One transaction: on disk when it returns; on failure nothing of it stays and the error says why.
    qint64 writeRecord()
    {
        QSqlDatabase db = file->database();
        QSqlQuery query(db);
        // Several fields may stand on one column: the last one written wins.
        QStringList names;
        QVariantList values;
        const auto put = [&](int index) {
            const QString &column = columns.at(index);
            const QVariant value = filecolumns::toStorage(buffer.at(index), fields.at(index)->kind());
            const qsizetype at = names.indexOf(column);
            if (at >= 0)
                values[at] = value;
            else {
                names.append(column);
                values.append(value);
            }
        };
        if (state == State::Insert) {
            for (int i = 0; i < fields.size(); ++i)
                put(i);
        } else {
            QList<int> order(changed.cbegin(), changed.cend());
            std::sort(order.begin(), order.end());
            for (int index : std::as_const(order))
                put(index);
        }

        QString sql;
        if (state == State::Insert) {
            QStringList quoted;
            for (const QString &name : std::as_const(names))
                quoted.append(quoteIdentifier(name));
            sql = names.isEmpty()
                      ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(file->quotedTable())
                      : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(file->quotedTable(), quoted.join(QStringLiteral(", ")),
                                 QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        } else {
            QStringList assignments;
            for (const QString &name : std::as_const(names))
                assignments.append(quoteIdentifier(name) + QStringLiteral(" = ?"));
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                      .arg(file->quotedTable(), assignments.join(QStringLiteral(", ")));
        }

        const QString saving =
            QStringLiteral("Cannot save the record in the table file %1").arg(file->path());
        if (state == State::Edit && names.isEmpty()) {
            // Nothing changed: no write, but a record deleted meanwhile still cannot be saved.
            if (!reader->byRowid(current->rowid))
                throw EDBEngineError(saving +
                                     QStringLiteral(": the record was deleted by another cursor or program"));
            return current->rowid;
        }

        file->begin();
        try {
            if (!query.prepare(sql))
                file->fail(saving, query.lastError());
            for (const QVariant &value : std::as_const(values))
                query.addBindValue(value);
            if (state == State::Edit)
                query.addBindValue(current->rowid);
            if (!query.exec())
                file->fail(saving, query.lastError());
            if (state == State::Edit && query.numRowsAffected() == 0)
                throw EDBEngineError(saving +
                                     QStringLiteral(": the record was deleted by another cursor or program"));
            const qint64 rowid = state == State::Insert ? query.lastInsertId().toLongLong() : current->rowid;
            query.finish();
            file->commit();
            file->noteLocalChange();
            return rowid;
        } catch (...) {
            query.finish();
            file->rollback();
            throw;
        }
    }

    void deleteCurrent()
    {
        const QString deleting =
            QStringLiteral("Cannot delete the record from the table file %1").arg(file->path());
        file->begin();
        QSqlQuery query(file->database());
        try {
            query.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(file->quotedTable()));
            query.addBindValue(current->rowid);
            if (!query.exec())
                file->fail(deleting, query.lastError());
            query.finish();
            file->commit();
            file->noteLocalChange();
        } catch (...) {
            query.finish();
            file->rollback();
            throw;
        }
    }

    void postRecord(bool controlsFirst)
    {
        if (state != State::Edit && state != State::Insert)
            q->raise(QStringLiteral("Dataset not in edit or insert mode"));
        if (controlsFirst)
            writeControls();
        const qint64 rowid = engine([&] { return writeRecord(); });
        buffer.clear();
        changed.clear();
        engine([&] {
            if (!standOn(rowid))
                current.reset();
        });
        setState(State::Browse);
        recordChanged();
    }

    void cancelRecord()
    {
        if (state != State::Edit && state != State::Insert)
            return;
        buffer.clear();
        changed.clear();
        setState(State::Browse);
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
    d->indexName = name;
    d->orderColumns = order;
    d->makeReader();
    d->engine([&] {
        if (!d->current || !d->standOn(d->current->rowid))
            d->readFirst();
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
        d->engine([&] { d->file = EngineSession::instance().openTable(d->databaseName, d->tableName); });
        if (!d->masterFields.trimmed().isEmpty() && d->masterSource)
            raise(QStringLiteral("Linking to a master source by MasterFields is not supported"));
        d->orderColumns = d->indexColumnsFor(d->indexName);
        d->bindFields();
        d->makeReader();
        d->engine([&] { d->readFirst(); });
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
    return d->file && d->file->isReadOnly();
}

void TTable::refresh()
{
    d->checkActive();
    checkBrowseMode();
    d->engine([&] {
        if (!d->current) {
            d->readFirst();
            return;
        }
        const StoredRow was = *d->current;
        if (!d->standOn(was.rowid))
            d->standNear(was);
    });
    d->recordChanged();
}

TTable::State TTable::state() const
{
    return d->state;
}

bool TTable::isEmpty() const
{
    return d->state != State::Insert && !d->current;
}

bool TTable::bof() const
{
    return d->bof;
}

bool TTable::eof() const
{
    return d->eof;
}

bool TTable::isModified() const
{
    return !d->changed.isEmpty();
}

void TTable::first()
{
    d->checkActive();
    checkBrowseMode();
    d->engine([&] { d->readFirst(); });
    d->recordChanged();
}

void TTable::last()
{
    d->checkActive();
    checkBrowseMode();
    d->engine([&] { d->readLast(); });
    d->recordChanged();
}

void TTable::prior()
{
    d->checkActive();
    checkBrowseMode();
    d->engine([&] { d->moveBy(-1); });
    d->recordChanged();
}

void TTable::next()
{
    d->checkActive();
    checkBrowseMode();
    d->engine([&] { d->moveBy(+1); });
    d->recordChanged();
}

void TTable::insert()
{
    d->checkActive();
    d->checkWritable();
    checkBrowseMode();
    d->buffer = QVariantList(d->fields.size());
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
    if (!d->current) {
        insert();
        return;
    }
    // Edit the record as it is in the file now, not as it was read ahead.
    d->engine([&] {
        if (d->token() != d->batchToken && !d->standOn(d->current->rowid))
            throw EDBEngineError(QStringLiteral("The record was deleted by another cursor or program"));
    });
    d->buffer.clear();
    for (int i = 0; i < d->fields.size(); ++i)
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
    if (!d->current)
        raise(QStringLiteral("Cannot perform this operation on an empty dataset"));
    const StoredRow gone = *d->current;
    d->engine([&] { d->deleteCurrent(); });
    d->buffer.clear();
    d->changed.clear();
    d->engine([&] { d->standNear(gone); });
    d->setState(State::Browse);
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
    return d->fields;
}

TField *TTable::findField(const QString &fieldName) const
{
    // Before open, the declared list is what the cursor will present.
    QList<TField *> candidates = d->fields;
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
    if (d->state == State::Inactive || d->state == State::Insert || !d->current)
        return {};
    return QVariant::fromValue<qlonglong>(d->current->rowid);
}

bool TTable::bookmarkValid(const QVariant &bookmark) const
{
    if (d->state == State::Inactive || bookmark.isNull())
        return false;
    return d->engine([&] { return d->reader->byRowid(bookmark.toLongLong()).has_value(); });
}

void TTable::gotoBookmark(const QVariant &bookmark)
{
    d->checkActive();
    checkBrowseMode();
    if (bookmark.isNull() || !d->engine([&] { return d->standOn(bookmark.toLongLong()); }))
        raise(QStringLiteral("Record not found"));
    d->recordChanged();
}

void TTable::disableControls()
{
    if (d->disableCount++ == 0)
        d->stateBeforeDisable = d->state;
}

void TTable::enableControls()
{
    if (d->disableCount == 0 || --d->disableCount > 0)
        return;
    const State before = d->stateBeforeDisable;
    if ((before == State::Inactive) != (d->state == State::Inactive))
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
    d->engine([&] { d->readFirst(); });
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
    d->engine([&] { d->readFirst(); });
    d->recordChanged();
}

QVariant TTable::fieldValue(const TField *field) const
{
    const auto it = d->fieldIndex.constFind(field);
    if (it == d->fieldIndex.cend())
        return {};
    if (d->state == State::Edit || d->state == State::Insert)
        return d->buffer.at(*it);
    return d->storedValue(*it);
}

void TTable::setFieldValue(TField *field, const QVariant &value)
{
    d->checkActive();
    if (d->state != State::Edit && d->state != State::Insert)
        raise(QStringLiteral("Dataset not in edit or insert mode"));
    const auto it = d->fieldIndex.constFind(field);
    if (it == d->fieldIndex.cend())
        raise(QStringLiteral("Field '%1' not found").arg(field->fieldName()));
    d->buffer[*it] = d->normalized(field, value);
    d->changed.insert(*it);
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
