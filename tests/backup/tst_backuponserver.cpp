// The daily backup when the records live on a database server: the folder's table files are not
// the records in use, so they are never what is copied; a server that cannot be reached is told
// once, as any backup that cannot be made.

#include "app/dailybackup.h"
#include "backup/backupstore.h"
#include "boxanswerer.h"
#include "ownsettings.h"
#include "testdatabase.h"
#include "testmain.h"

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tivelmar;
using tivelmar::test::BoxAnswerer;
using tivelmar::test::TestDatabase;

class TestBackupOnServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void noDailyBackupOfTheFolderWhileAServerIsInUse();

private:
    test::OwnSettings m_settings;
};

void TestBackupOnServer::initTestCase()
{
    m_settings.use();
    test::OwnSettings::clear();
}

void TestBackupOnServer::noDailyBackupOfTheFolderWhileAServerIsInUse()
{
    TestDatabase db;
    db.addRow(QStringLiteral("Alunos.DB"), {{QStringLiteral("NomeAluno"), QStringLiteral("Ana")}});
    const QString backups = QDir(db.root()).filePath(QStringLiteral("D/Dirizazuvize/Backups"));
    qputenv("TIVELMAR_DATABASE", "host=/nonexistent dbname=academia");
    QList<test::SeenBox> boxes;
    for (int start = 0; start < 2; ++start) {
        BoxAnswerer answerer;
        DailyBackup backup(0, db.databaseName());
        QSignalSpy finished(&backup, &DailyBackup::finished);
        QVERIFY(finished.wait(30'000));
        QCOMPARE(finished.first().first().value<AutomaticBackup::Outcome::Kind>(),
                 start == 0 ? AutomaticBackup::Outcome::Kind::Failed
                            : AutomaticBackup::Outcome::Kind::NotDue);
        boxes += answerer.boxes();
    }
    qunsetenv("TIVELMAR_DATABASE");
    // The server that cannot be reached is told once a day; the folder's files are not copied instead.
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().text.contains(QStringLiteral("Cannot reach the database server")),
             qPrintable(boxes.first().text));
    QVERIFY(BackupStore(backups).list().isEmpty());

    // Back on the folder (with fresh settings: the failure told today would hold it off), the backup is
    // taken.
    test::OwnSettings::clear();
    DailyBackup onFolder(0, db.databaseName());
    QSignalSpy folderFinished(&onFolder, &DailyBackup::finished);
    QVERIFY(folderFinished.wait(30'000));
    QCOMPARE(folderFinished.first().first().value<AutomaticBackup::Outcome::Kind>(),
             AutomaticBackup::Outcome::Kind::Made);
    QCOMPARE(BackupStore(backups).list().value(0).rows(QStringLiteral("Alunos.DB")), 1);
}

TIVELMAR_TEST_MAIN(TestBackupOnServer)
#include "tst_backuponserver.moc"
