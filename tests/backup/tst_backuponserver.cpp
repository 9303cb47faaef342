// The daily backup when the records live on a database server: the folder's table files are not
// the records in use, so nothing is copied and nothing is reported.

#include "app/dailybackup.h"
#include "boxanswerer.h"
#include "testdatabase.h"
#include "testmain.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace tivelmar;
using tivelmar::test::BoxAnswerer;
using tivelmar::test::TestDatabase;

class TestBackupOnServer : public QObject {
    Q_OBJECT
private slots:
    void noDailyBackupOfTheFolderWhileAServerIsInUse();
};

void TestBackupOnServer::noDailyBackupOfTheFolderWhileAServerIsInUse()
{
    TestDatabase db;
    db.addRow(QStringLiteral("Alunos.DB"), {{QStringLiteral("NomeAluno"), QStringLiteral("Ana")}});
    qputenv("TIVELMAR_DATABASE", "host=/nonexistent dbname=academia");
    BoxAnswerer answerer;
    DailyBackup backup(0, db.databaseName());
    QSignalSpy finished(&backup, &DailyBackup::finished);
    QVERIFY(finished.wait(10'000));
    qunsetenv("TIVELMAR_DATABASE");
    QCOMPARE(finished.first().first().value<AutomaticBackup::Outcome::Kind>(),
             AutomaticBackup::Outcome::Kind::NotDue);
    QVERIFY(!answerer.answered());
    QVERIFY(!QDir(QDir(db.root()).filePath(QStringLiteral("D/Dirizazuvize/Backups"))).exists());

    // Back on the folder, the day's backup is taken.
    DailyBackup onFolder(0, db.databaseName());
    QSignalSpy folderFinished(&onFolder, &DailyBackup::finished);
    QVERIFY(folderFinished.wait(30'000));
    QCOMPARE(folderFinished.first().first().value<AutomaticBackup::Outcome::Kind>(),
             AutomaticBackup::Outcome::Kind::Made);
}

TIVELMAR_TEST_MAIN(TestBackupOnServer)
#include "tst_backuponserver.moc"
