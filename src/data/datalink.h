#pragma once

namespace tivelmar {

class TField;
class TDataSource;

/// Observer of a data source: what a bound control (or a report connection) is told by its
/// cursor. Called directly, not through signals, so that an exception thrown by updateData()
/// travels out of the cursor operation that asked for it (Post, a move's automatic post).
class DataLink {
public:
    virtual ~DataLink();
    TDataSource *dataSource() const { return m_dataSource; }
    /// Attaches to a source (nullptr detaches). Does not take ownership either way.
    void setDataSource(TDataSource *source);

    /// The cursor opened or closed.
    virtual void activeChanged() {}
    /// The cursor's state changed (browse, edit, insert, inactive).
    virtual void editingChanged() {}
    /// The current record changed as a whole (a move, Insert, Edit from browse, Post, Cancel,
    /// Delete, open): controls show their field again and drop text not yet written.
    virtual void recordChanged() {}
    /// One field's value changed (written through any path): controls on it show it again.
    virtual void fieldChanged(TField *field) { (void)field; }
    /// The cursor is about to write the record (Post, CheckBrowseMode): write pending text
    /// into the record now. May throw; the operation then does not happen.
    virtual void updateData() {}
    /// Whether the control holds a value it has not written yet.
    virtual bool isModified() const { return false; }

private:
    TDataSource *m_dataSource = nullptr;
};

} // namespace tivelmar
