#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <memory>

namespace tivelmar {

class TableFile;

/// The table engine's session: hands out the open table files, one shared connection per file,
/// opened by the first cursor that asks and closed when the last one lets go. Lives as a child of
/// the application object (found or made by instance()).
class EngineSession : public QObject {
    Q_OBJECT
public:
    /// The session of this program; needs a QCoreApplication. Throws EDBEngineError without one.
    static EngineSession &instance();
    /// Forgets the session (tests start each case afresh). Files still held by cursors stay open
    /// until those cursors close.
    static void reset();

    /// The open table file tableName inside the database folder databaseName (both matched
    /// without regard to letter case; "Alunos" means "Alunos.DB"). Throws EDBEngineError naming
    /// the folder or file when it is missing, and TableFile's errors when it cannot be opened.
    std::shared_ptr<TableFile> openTable(const QString &databaseName, const QString &tableName);

    /// How long a write waits for another program's lock, in milliseconds (2000 by default).
    int busyTimeout() const { return m_busyTimeout; }
    void setBusyTimeout(int milliseconds) { m_busyTimeout = milliseconds; }
    /// How many table files are open now.
    int openFileCount() const;

private:
    explicit EngineSession(QObject *parent);

    std::map<QString, std::weak_ptr<TableFile>> m_files;
    int m_busyTimeout = 2000;
};

} // namespace tivelmar
