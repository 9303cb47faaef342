#include "app/startup.h"
#include "boxanswerer.h"
#include "data/ttable.h"
#include "forms/unitcadastroaluno.h"
#include "forms/unitcadastroinstrutor.h"
#include "forms/unitcadastropresenca.h"
#include "forms/unitfaixas.h"
#include "forms/unitgraduacoes.h"
#include "testdatabase.h"
#include "testmain.h"
#include "toolkit/screenfit.h"
#include "toolkit/tapplication.h"
#include "toolkit/tbitbtn.h"
#include "windowdriving.h"

#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

using namespace tivelmar;
using tivelmar::test::BoxAnswerer;
using tivelmar::test::TestDatabase;

// Run on small screens (the test's registrations give each its screen and scale): every window
// opens inside the screen, its controls scroll and its bar of record buttons stays in sight.
class TestScreenFit : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<WindowSet> m_windows;

    static TForm *window(const QString &name)
    {
        return name == u"student"      ? static_cast<TForm *>(FormCadastroAluno)
               : name == u"instructor" ? static_cast<TForm *>(FormCadastroInstrutor)
               : name == u"promotions" ? static_cast<TForm *>(FormGraduacoes)
               : name == u"belts"      ? static_cast<TForm *>(FormFaixas)
                                       : static_cast<TForm *>(FormPresenca);
    }
    /// Whether a widget can be seen whole: nothing of it is cut off by its containers or the window.
    static bool wholeInSight(QWidget *widget)
    {
        const QRect inWindow(widget->mapTo(widget->window(), QPoint()), widget->size());
        return widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect() &&
               widget->window()->rect().contains(inWindow);
    }

    /// Whether the box can be seen where the person types: its whole height, and its caret.
    static bool caretInSight(QLineEdit *box)
    {
        const QRect seen = box->visibleRegion().boundingRect();
        const QRect caret = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        return box->isVisible() && seen.height() == box->height() && seen.contains(caret.center());
    }

private slots:
    void initTestCase() { test::prepareWindowTests(); }
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_db->addRow(QStringLiteral("Alunos.DB"),
                     {{"CodigoAluno", 1.0}, {"NomeAluno", QStringLiteral("Ana")}});
        test::makeWindows(m_windows);
    }
    void cleanup()
    {
        m_windows.reset();
        m_db.reset();
    }

    void everyWindowFitsAndKeepsItsBarInSight_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("designed");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("lastBox");
        QTest::newRow("student") << "student" << QSize(1075, 606) << "Panel1"
                                 << "DBEdit9";
        QTest::newRow("instructor") << "instructor" << QSize(1069, 328) << "Panel1"
                                    << "DBEditNumero";
        QTest::newRow("attendance") << "attendance" << QSize(666, 330) << "Panel2"
                                    << "DBEdit1";
        QTest::newRow("promotions") << "promotions" << QSize(760, 210) << "Panel1"
                                    << "DBEditObservacao";
        QTest::newRow("belts") << "belts" << QSize(760, 170) << "Panel1"
                               << "DBEditCor";
    }
    void everyWindowFitsAndKeepsItsBarInSight()
    {
        QFETCH(QString, name);
        QFETCH(QSize, designed);
        QFETCH(QString, bar);
        QFETCH(QString, lastBox);
        TForm *form = window(name);
        QVERIFY(test::showActive(form));
        const QRect available = form->screen()->availableGeometry();
        QVERIFY2(available.contains(form->frameGeometry()), qPrintable(name));
        const bool fits = designed.width() <= available.width() && designed.height() <= available.height();
        // Every screen this test is run on is smaller than the student window, so that its scrolling
        // is what is tried.
        if (name == u"student")
            QVERIFY2(!fits, "the test's screen holds the whole student window: nothing is tried");
        QCOMPARE(form->screenFit()->scrollArea() == nullptr, fits);
        if (fits)
            QCOMPARE(form->clientArea()->size(), designed);

        auto *panel = form->component<QWidget>(bar);
        const auto buttons = panel->findChildren<TBitBtn *>();
        QVERIFY(!buttons.isEmpty());
        for (TBitBtn *button : buttons)
            QVERIFY2(wholeInSight(button), qPrintable(button->text()));

        // Tab takes the focus to the last box, which comes into sight, and the bar stays.
        auto *last = form->component<QLineEdit>(lastBox);
        QStringList visited;
        for (int i = 0; i < 60 && QApplication::focusWidget() != last; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(QApplication::focusWidget()->objectName());
        }
        QCOMPARE(QApplication::focusWidget(), last);
        // The bar left its place, not its place in the tab order.
        if (name == u"student")
            QCOMPARE(visited.mid(0, 8),
                     (QStringList{"BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5", "BitBtn6", "BitBtnSalvar",
                                  "DBEditCodigoAluno", "DBEditNomeAluno"}));
        if (name == u"instructor")
            QCOMPARE(visited, (QStringList{"DBEditNomeinstrutor", "DBEditFaixa", "DBEditDan", "DBEditFone",
                                           "DBEditModalidade", "DBEditCiade", "DBEditCep", "DBEditUF",
                                           "DBEditRua", "DBEditNumero"}));
        QVERIFY(caretInSight(last));
        for (TBitBtn *button : buttons)
            QVERIFY2(wholeInSight(button), qPrintable(button->text()));

        // The bar's buttons act where they are drawn: Novo starts a new record.
        auto *novo = form->findChild<TBitBtn *>(name == u"attendance" ? QStringLiteral("BitBtnNovo")
                                                                      : QStringLiteral("BitBtn4"));
        QTest::mouseClick(novo, Qt::LeftButton);
        auto *table = form->component<TTable>(name == u"student"      ? QStringLiteral("TableAlunos")
                                              : name == u"instructor" ? QStringLiteral("TableInstrutor")
                                              : name == u"promotions" ? QStringLiteral("TableGraduacoes")
                                              : name == u"belts"      ? QStringLiteral("TableFaixas")
                                                                      : QStringLiteral("TablePresenca"));
        QCOMPARE(table->state(), TTable::State::Insert);
    }
};

TIVELMAR_TEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
