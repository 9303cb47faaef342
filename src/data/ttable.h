#pragma once

#include <QVariantMap>
#include <functional>

#include "core/component.h"
#include "storage/storagerow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <memory>

namespace tivelmar {

class TField;
class TDataSource;
namespace storage {
class RowReader;
class Table;
} // namespace storage

/// The record cursor over one table of the database (a table file of the database folder), reached
/// only through the storage interface. Every error it raises reads "<objectName>: <text>"
/// (EDatabaseError; EDBEngineError for the engine's own failures); a failed operation leaves
/// state, position and values as they were. Records are reached by their key (key order, or the
/// index's columns then key), a page read ahead: what another cursor of this program writes is
/// seen at this cursor's next move, what another program writes at the first move in a later turn
/// of the event loop (First, Last, Refresh, Edit and Post always read the file as it is). Edit locks the
/// record against every other cursor, in this program and in others, until Post, Cancel, Close or the
/// cursor's end ("Record locked by another user." otherwise); Post is one transaction, on disk when it
/// returns, and refuses a record that another program changed or deleted since it was read: it then
/// drops the edit, shows the record as stored (or the next one) in browse state and raises an
/// EDBEngineError that names the record by its code and name and asks for the change again. Fields made at
/// open (no declared list) are owned by the cursor and deleted at close; fieldsGeneration() tells when fields
/// were remade.
class TTable : public QObject, public Component {
    Q_OBJECT
    Q_MOC_INCLUDE("data/tdatasource.h")
    Q_PROPERTY(QString DatabaseName READ databaseName WRITE setDatabaseName)
    Q_PROPERTY(QString TableName READ tableName WRITE setTableName)
    Q_PROPERTY(QString IndexName READ indexName WRITE setIndexName)
    Q_PROPERTY(bool Active READ isActive WRITE setActive)
    Q_PROPERTY(tivelmar::TDataSource *MasterSource READ masterSource WRITE setMasterSource)
    Q_PROPERTY(QString MasterFields READ masterFields WRITE setMasterFields)
    Q_PROPERTY(QString Filter READ filter WRITE setFilter)
    Q_PROPERTY(bool Filtered READ isFiltered WRITE setFiltered)
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit TTable(QObject *parent = nullptr);
    ~TTable() override;

    // Stored settings
    QString databaseName() const;
    void setDatabaseName(const QString &name);
    QString tableName() const;
    void setTableName(const QString &name);
    QString indexName() const;
    void setIndexName(const QString &name);
    TDataSource *masterSource() const;
    void setMasterSource(TDataSource *source);
    QString masterFields() const;
    void setMasterFields(const QString &fields);
    /// A stored Active = true opens at loaded(), not while the definition is still being read.
    /// Outside a definition (beginLoading() not called) setting Active opens or closes at once.
    bool isActive() const;
    void setActive(bool active);
    /// Marks the cursor as being read from a window definition: Active only records the wish
    /// until loaded(). The components registry calls this for every "TTable" it makes.
    void beginLoading();
    void loaded() override;

    // Opening
    /// Opens the table file through the engine session (shared with other cursors on the file),
    /// binds the fields and stands on the first record in browse state. Throws EDBEngineError for
    /// a missing folder, file or index or an unreadable file, EDatabaseError for a declared field
    /// missing from the file or of another kind; the cursor then stays inactive.
    void open();
    /// Drops an unposted record; gives inactive. Fields made at open (no declared list) go.
    void close();
    bool isReadOnly() const;
    /// What the check of the table's file found wrong (it is read-only from then on); empty when
    /// it is sound, its check has not answered yet, or the cursor is closed.
    QString damage() const;
    /// Reads the current record again from the file (in browse state); if it was deleted
    /// meanwhile, the next record (else the previous) becomes current.
    void refresh();
    /// In browse state, when the table changed since the last look (a save of another desk or
    /// program): reads the current record again, and one deleted meanwhile gives way to the next
    /// (else the previous) with a notice(). Never in edit or insert (Post's check decides there),
    /// nor while the controls are disabled or a statement waits. An open cursor's own timer calls
    /// it twice a second; a failure here is left for the next action to meet.
    void followStoredChange();

    // State and position
    State state() const;
    bool isEmpty() const;
    bool bof() const;
    bool eof() const;
    /// Whether the current record has been changed since Edit or Insert.
    bool isModified() const;
    /// In edit or insert: whether a field was changed or a bound control holds a value not yet
    /// written, that is whether CheckBrowseMode would post. False in browse state.
    bool hasPendingChanges() const;

    // Operations (see the operation table of the cursor)
    void first();
    void last();
    void prior();
    void next();
    /// Settles a pending edit or insert as a move does, then goes to the next record after the
    /// current one, in the cursor's order and going on from the first after the last, that meets
    /// the find (whose columns are field names here). False, with the cursor where it was, when no
    /// record does; the current record itself is found last.
    bool findNext(const storage::FindSpec &find);
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    /// Puts the deleted record with that key back (storage::Table::undelete), the companion write
    /// told it as an insert in the same transaction; the cursor then reads again. Throws the
    /// engine's EDBEngineError as it is, without the cursor's name.
    void undelete(qint64 key);
    /// In edit or insert: writes the changed controls, then posts if a field changed, else cancels.
    void checkBrowseMode();

    // Fields, in the order the cursor presents them
    const QList<TField *> &fields() const;
    TField *findField(const QString &fieldName) const;
    /// Throws "<name>: Field '<fieldName>' not found".
    TField *fieldByName(const QString &fieldName) const;

    // Bookmarks: note the current record, go back to it later
    QVariant bookmark() const;
    bool bookmarkValid(const QVariant &bookmark) const;
    void gotoBookmark(const QVariant &bookmark);

    // Bound controls
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    // Filter (kept and put back by report connections; an empty filter shows every record)
    QString filter() const;
    void setFilter(const QString &filter);
    bool isFiltered() const;
    void setFiltered(bool on);

    /// Counts the times the cursor bound its fields (each open): a holder of a field pointer
    /// looks its field up again when this moved.
    quint64 fieldsGeneration() const;
    /// The table the cursor is open on (shared with every cursor on it); nullptr when inactive.
    /// For readers of their own, such as a list's ListReader.
    std::shared_ptr<storage::Table> storageTable() const;
    /// A reader of one snapshot of the table taken now (storage::Table::snapshotReader), with the
    /// cursor's fields in its order and under its filter, or under filter and in the order of the
    /// index indexName where these are given. Each row's values are raw, one per field of
    /// fields(). Throws as open() does for an unknown index or a filter that does not fit.
    /// With orderFields, the rows are in the order of these fields instead, each compared by its
    /// collation (folding and months apply to text fields; a field the cursor does not present
    /// throws "Field '...' not found"). With readFields, each row holds only these fields'
    /// values, one per name in this order: a reader that prints a few fields reads no others.
    std::unique_ptr<storage::RowReader> snapshotReader(const QString &filter = {},
                                                       const QString &indexName = {},
                                                       const QStringList &orderFields = {},
                                                       const QList<storage::Collation> &collations = {},
                                                       const QStringList &readFields = {}) const;

    // Used by TField and TDataSource
    QVariant fieldValue(const TField *field) const;
    void setFieldValue(TField *field, const QVariant &value);
    void attachDataSource(TDataSource *source);
    void detachDataSource(TDataSource *source);
    /// Raises "<name>: <text>" as EDatabaseError.
    [[noreturn]] void raise(const QString &text) const;

    /// A write of this cursor, as a companion write is told it.
    struct Write {
        enum class Kind { Insert, Update, Delete } kind;
        qint64 key;
        /// The record's field values by field name: as written, or as they were for a delete.
        QVariantMap values;
        /// For an update, the values the record was read with; empty otherwise.
        QVariantMap before = {};
    };
    /// What each write of this cursor (Post, or Delete of a stored record) also writes, inside
    /// the same transaction on the table, after the record itself; what it throws rolls the
    /// write back and propagates. Empty for none.
    void setCompanionWrite(std::function<void(const Write &)> write);

signals:
    void stateChanged();
    /// The record is about to be written (Post, or the post of a move or Insert), after the bound
    /// controls wrote their pending text: a handler may still set fields of it.
    void beforePost();
    /// Insert has made a new blank record: values a handler sets now are its defaults, which do
    /// not count as a change (a new record left untouched is still dropped by a move).
    void newRecord();
    /// A short line for the window's status bar (the record shown was deleted elsewhere).
    void notice(const QString &text);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tivelmar
