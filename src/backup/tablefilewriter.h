#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace tivelmar {

struct TableSpec;

/// Fills a new table file (made as 'tivelmar-db init' makes it) with rows on a thread of its own,
/// in one transaction, so that whoever reads the rows from elsewhere goes on meanwhile. Each row
/// is the record key followed by the values of the layout's columns (TableSpec) as stored (a text
/// may come as its UTF-8 bytes). At most two batches
/// wait at a time, so memory stays small whatever the table's size.
class TableFileWriter {
public:
    /// Makes the file (it must not exist) and starts the writer. Throws EBackupError.
    TableFileWriter(const QString &path, const TableSpec &spec);
    /// Stops the writer; a file not finished is left as it is for the caller to remove.
    ~TableFileWriter();
    TableFileWriter(const TableFileWriter &) = delete;
    TableFileWriter &operator=(const TableFileWriter &) = delete;

    /// Hands a batch of rows over; waits while two are waiting. Throws the writer's failure.
    void add(QList<QVariantList> rows);
    /// Waits for every row to be written, sets the file's key counter to highestKey (when
    /// higher than any key written) and commits. Throws the writer's failure.
    void finish(qint64 highestKey);

private:
    void run(QString path, QString insert, QString tableName);
    void rethrowFailure();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QList<QVariantList>> m_batches;
    bool m_finishing = false;
    bool m_done = false;
    bool m_abandoned = false;
    qint64 m_highestKey = 0;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace tivelmar
