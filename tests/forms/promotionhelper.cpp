// The program killed midway through a save in the promotions' crash test: on the database under
// ROOT, through the promotions window's cursor and its ledger, it saves a promotion of student 7,
// deletes the student's promotion of that belt or puts a deleted one back, and says "done".
// STEP > 0 kills it (as `kill -9` does) at that write, sync, truncate or delete of a file in the
// database folder.
//
//   promotionhelper ROOT STEP promote BELT YYYY-MM-DD
//   promotionhelper ROOT STEP delete BELT
//   promotionhelper ROOT STEP undelete KEY

#include "core/errors.h"
#include "data/promotionledger.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "dyingvfs.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <cstdio>

using namespace tivelmar;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString command = arguments.value(3);
    const bool oneArgument = (command == u"delete" || command == u"undelete") && arguments.size() == 5;
    if (!(command == u"promote" && arguments.size() == 6) && !oneArgument) {
        std::fprintf(
            stderr,
            "usage: promotionhelper ROOT STEP promote BELT YYYY-MM-DD | delete BELT | undelete KEY\n");
        return 2;
    }
    qputenv("TIVELMAR_ROOT", QFile::encodeName(arguments.at(1)));
    // Before any file is opened: each connection keeps the file layer it was opened with.
    if (const int step = arguments.at(2).toInt(); step > 0)
        test::dieAtFileStep(QStringLiteral("BancodeDados"), step);
    try {
        TTable promotions;
        promotions.setObjectName(QStringLiteral("TableGraduacoes"));
        promotions.setDatabaseName(QStringLiteral("D:\\Dirizazuvize\\BancodeDados"));
        promotions.setTableName(QStringLiteral("Graduacoes.DB"));
        promotions.open();
        PromotionLedger ledger(promotions);
        const QString argument = arguments.at(4);
        if (command == u"promote") {
            promotions.insert();
            promotions.fieldByName(QStringLiteral("CodigoAluno"))->setValue(7.0);
            promotions.fieldByName(QStringLiteral("Faixa"))->setValue(argument);
            promotions.fieldByName(QStringLiteral("DataGraduacao"))
                ->setValue(QDate::fromString(arguments.at(5), Qt::ISODate));
            promotions.post();
        } else if (command == u"undelete") {
            promotions.undelete(argument.toLongLong());
        } else {
            promotions.first();
            while (!promotions.eof() &&
                   promotions.fieldByName(QStringLiteral("Faixa"))->displayText() != argument)
                promotions.next();
            if (promotions.eof())
                throw EDatabaseError(QStringLiteral("No promotion to %1").arg(argument));
            promotions.deleteRecord();
        }
    } catch (const Exception &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    std::printf("done\n");
    return 0;
}
