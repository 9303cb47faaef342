#include "app/startup.h"
#include "boxanswerer.h"
#include "data/enginesession.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "dbcontrols/tdbcombobox.h"
#include "dbcontrols/tdbedit.h"
#include "dbcontrols/tdblookupcombobox.h"
#include "enginetestdatabase.h"
#include "forms/recordbar.h"
#include "forms/unitcadastroaluno.h"
#include "forms/unitfaixas.h"
#include "forms/unitgraduacoes.h"
#include "testmain.h"
#include "toolkit/tapplication.h"
#include "toolkit/tbitbtn.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace tivelmar;
using tivelmar::test::BoxAnswerer;
using tivelmar::test::EngineTestDatabase;

namespace {

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

class TestGraduacoes : public QObject {
    Q_OBJECT

    std::unique_ptr<EngineTestDatabase> m_db;
    std::unique_ptr<WindowSet> m_windows;

    bool startOn(const QString &engine)
    {
        m_db = std::make_unique<EngineTestDatabase>(engine);
        if (!m_db->isAvailable())
            return false;
        m_db->addRow(QStringLiteral("Alunos"), {{"CodigoAluno", 7.0},
                                                {"NomeAluno", QStringLiteral("Ana Souza")},
                                                {"DataInicioAluno", QStringLiteral("2025-02-03")}});
        m_db->addRow(QStringLiteral("Alunos"),
                     {{"CodigoAluno", 8.0}, {"NomeAluno", QStringLiteral("Bruno Lima")}});
        m_db->addRow(QStringLiteral("Instrutores"), {{"NomeInstrutor", QStringLiteral("Sensei Kato")}});
        m_windows = std::make_unique<WindowSet>();
        m_windows->create();
        return true;
    }
    void open(TForm *window)
    {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    template <class T = TDBEdit> T *box(TForm *window, const char *name) const
    {
        return window->component<T>(QString::fromLatin1(name));
    }
    QWidget *focused() const { return QApplication::focusWidget(); }
    test::SeenBox press(TForm *window, const char *button, const QString &answer = QStringLiteral("OK"))
    {
        BoxAnswerer answerer(answer);
        QTest::mouseClick(window->component<TBitBtn>(QString::fromLatin1(button)), Qt::LeftButton);
        if (!QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }))
            QTest::qFail("a box is still open after the click", __FILE__, __LINE__);
        if (window->isVisible() && !window->isActiveWindow()) {
            window->activateWindow();
            if (!QTest::qWaitForWindowActive(window))
                QTest::qFail("the window did not become active again", __FILE__, __LINE__);
        }
        return answerer.box();
    }
    /// Types a promotion as the desk does: Novo, the student's name in the lookup, then Tab from box
    /// to box, and Salvar.
    void promote(const QString &student, const QString &belt, const QString &date)
    {
        press(FormGraduacoes, "BitBtn4");
        QCOMPARE(focused(), box<TDBLookupComboBox>(FormGraduacoes, "DBLookupComboBoxAluno"));
        QTest::keyClicks(focused(), student);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClicks(focused(), belt);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused(), date);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClicks(focused(), QStringLiteral("Sen"));
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClicks(focused(), QStringLiteral("Exame"));
        QCOMPARE(press(FormGraduacoes, "BitBtnSalvar").text, RecordBar::savedMessage);
    }
    QString storedBelt()
    {
        return m_db->value(QStringLiteral("Alunos"), 1, QStringLiteral("FaixaAluno")).toString();
    }
    /// The belt the student window shows for Ana, opened afresh.
    QString shownBelt()
    {
        FormGraduacoes->close();
        open(FormCadastroAluno);
        const QString shown = box(FormCadastroAluno, "DBEdit3")->text();
        FormCadastroAluno->close();
        open(FormGraduacoes);
        return shown;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("pt_BR")));
        registerComponents(*TApplication::instance());
    }
    void cleanup()
    {
        m_windows.reset();
        m_db.reset();
        EngineSession::reset();
    }

    void theNewestPromotionIsTheStudentsBelt_data() { EngineTestDatabase::addEngineRows(); }
    void theNewestPromotionIsTheStudentsBelt()
    {
        QFETCH(QString, engine);
        if (!startOn(engine))
            QSKIP(qPrintable(m_db->unavailableReason()));
        open(FormGraduacoes);
        promote(QStringLiteral("Ana"), QStringLiteral("Amarela"), QStringLiteral("10/01/2026"));
        QCOMPARE(box(FormGraduacoes, "DBEditCodigoAluno")->text(), QStringLiteral("7"));
        QCOMPARE(storedBelt(), QStringLiteral("Amarela"));
        promote(QStringLiteral("Ana"), QStringLiteral("Vermelha"), QStringLiteral("10/07/2026"));
        QCOMPARE(storedBelt(), QStringLiteral("Vermelha"));
        QCOMPARE(shownBelt(), QStringLiteral("Vermelha"));
        // Each promotion keeps the student's code and name, the instructor and the note.
        const QList<QVariantMap> promotions = m_db->rows(QStringLiteral("Graduacoes"));
        QCOMPARE(promotions.size(), 2);
        QCOMPARE(promotions.at(1).value("CodigoAluno").toDouble(), 7.0);
        QCOMPARE(promotions.at(1).value("NomeAluno").toString(), QStringLiteral("Ana Souza"));
        QCOMPARE(promotions.at(1).value("NomeInstrutor").toString(), QStringLiteral("Sensei Kato"));
        QCOMPARE(promotions.at(1).value("Observacao").toString(), QStringLiteral("Exame"));

        // An older promotion entered late leaves the belt alone.
        promote(QStringLiteral("Ana"), QStringLiteral("Branca"), QStringLiteral("05/03/2025"));
        QCOMPARE(storedBelt(), QStringLiteral("Vermelha"));

        // Deleting the newest brings the one before it back.
        TTable *promotionsTable = FormGraduacoes->recordTable();
        promotionsTable->first();
        while (promotionsTable->fieldByName(QStringLiteral("Faixa"))->displayText() != u"Vermelha")
            promotionsTable->next();
        QCOMPARE(press(FormGraduacoes, "BitBtn6", QStringLiteral("&Yes")).text,
                 RecordBar::deleteQuestion + QStringLiteral("\nCódigo 7: Ana Souza"));
        QCOMPARE(storedBelt(), QStringLiteral("Amarela"));
        QCOMPARE(shownBelt(), QStringLiteral("Amarela"));
        QCOMPARE(m_db->rowCount(QStringLiteral("Graduacoes")), 2);
        // The other student was never touched.
        QVERIFY(m_db->value(QStringLiteral("Alunos"), 2, QStringLiteral("FaixaAluno")).isNull());
    }

    void aPromotionMovedToAnotherStudentLeavesTheFirstOnesHistory_data()
    {
        EngineTestDatabase::addEngineRows();
    }
    void aPromotionMovedToAnotherStudentLeavesTheFirstOnesHistory()
    {
        QFETCH(QString, engine);
        if (!startOn(engine))
            QSKIP(qPrintable(m_db->unavailableReason()));
        open(FormGraduacoes);
        promote(QStringLiteral("Ana"), QStringLiteral("Amarela"), QStringLiteral("10/01/2026"));
        promote(QStringLiteral("Ana"), QStringLiteral("Vermelha"), QStringLiteral("10/07/2026"));
        // The second was Bruno's: the desk changes its student.
        press(FormGraduacoes, "BitBtn5");
        QCOMPARE(focused(), box<TDBLookupComboBox>(FormGraduacoes, "DBLookupComboBoxAluno"));
        QTest::keyClicks(focused(), QStringLiteral("Bru"));
        QCOMPARE(press(FormGraduacoes, "BitBtnSalvar").text, RecordBar::savedMessage);
        QCOMPARE(storedBelt(), QStringLiteral("Amarela"));
        QCOMPARE(m_db->value(QStringLiteral("Alunos"), 2, QStringLiteral("FaixaAluno")).toString(),
                 QStringLiteral("Vermelha"));
        QCOMPARE(m_db->rows(QStringLiteral("Graduacoes")).at(1).value("NomeAluno").toString(),
                 QStringLiteral("Bruno Lima"));
    }

    void novoStartsOnTheStudentWithTodayAndTabFollowsTheBoxes()
    {
        QVERIFY(startOn(QStringLiteral("sqlite")));
        open(FormGraduacoes);
        press(FormGraduacoes, "BitBtn4");
        QCOMPARE(box(FormGraduacoes, "DBEditDataGraduacao")->text(), today());
        const QStringList order = {QStringLiteral("DBLookupComboBoxAluno"), QStringLiteral("DBComboBoxFaixa"),
                                   QStringLiteral("DBEditDataGraduacao"),
                                   QStringLiteral("DBLookupComboBoxInstrutor"),
                                   QStringLiteral("DBEditObservacao")};
        for (const QString &name : order) {
            QWidget *expected = qobject_cast<QWidget *>(FormGraduacoes->findComponent(name));
            QVERIFY2(focused() == expected || focused()->parentWidget() == expected, qPrintable(name));
            QTest::keyClick(focused(), Qt::Key_Tab);
        }
        // Today's date alone is no change: a step drops the untouched new record.
        QTest::keyClick(focused(), Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(m_db->rowCount(QStringLiteral("Graduacoes")), 0);
        QCOMPARE(FormGraduacoes->recordTable()->state(), TTable::State::Browse);
    }

    void ctrlFFindsAPromotionByTheStudentsNameOrCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("belt");
        QTest::newRow("a name, letter case aside") << "BRUNO"
                                                   << "Laranja";
        QTest::newRow("a code") << "7"
                                << "Verde";
    }
    void ctrlFFindsAPromotionByTheStudentsNameOrCode()
    {
        QFETCH(QString, typed);
        QFETCH(QString, belt);
        QVERIFY(startOn(QStringLiteral("sqlite")));
        m_db->addRow(QStringLiteral("Graduacoes"), {{"CodigoAluno", 7.0},
                                                    {"NomeAluno", QStringLiteral("Ana Souza")},
                                                    {"Faixa", QStringLiteral("Verde")}});
        m_db->addRow(QStringLiteral("Graduacoes"), {{"CodigoAluno", 8.0},
                                                    {"NomeAluno", QStringLiteral("Bruno Lima")},
                                                    {"Faixa", QStringLiteral("Laranja")}});
        m_db->addRow(
            QStringLiteral("Graduacoes"),
            {{"CodigoAluno", 9.0}, {"NomeAluno", QStringLiteral("Caio")}, {"Faixa", QStringLiteral("Roxa")}});
        m_windows.reset(); // made again on the promotions just added
        m_windows = std::make_unique<WindowSet>();
        m_windows->create();
        open(FormGraduacoes);
        FormGraduacoes->recordTable()->last();
        QTest::keyClick(focused(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(focused(), FormGraduacoes->findBox()->textBox());
        QTest::keyClicks(focused(), typed);
        QTest::keyClick(focused(), Qt::Key_Return);
        QCOMPARE(FormGraduacoes->recordTable()->fieldByName(QStringLiteral("Faixa"))->displayText(), belt);
        QCOMPARE(box<TDBComboBox>(FormGraduacoes, "DBComboBoxFaixa")->currentText(), belt);
    }

    void theBeltListFollowsTheBeltsOrder()
    {
        QVERIFY(startOn(QStringLiteral("sqlite")));
        // The academy puts Laranja before Vermelha.
        m_db->exec(QStringLiteral("Faixas"),
                   QStringLiteral("UPDATE \"Faixas\" SET \"Ordem\" = 3.5 WHERE \"Faixa\" = ?"),
                   {QStringLiteral("Laranja")});
        open(FormGraduacoes);
        QCOMPARE(
            box<TDBComboBox>(FormGraduacoes, "DBComboBoxFaixa")->items(),
            (QStringList{"Branca", "Amarela", "Vermelha", "Laranja", "Verde", "Roxa", "Marrom", "Preta"}));
        FormGraduacoes->close();
        m_db->exec(QStringLiteral("Faixas"),
                   QStringLiteral("UPDATE \"Faixas\" SET \"Ordem\" = 2.5 WHERE \"Faixa\" = ?"),
                   {QStringLiteral("Laranja")});
        open(FormGraduacoes);
        QCOMPARE(
            box<TDBComboBox>(FormGraduacoes, "DBComboBoxFaixa")->items(),
            (QStringList{"Branca", "Amarela", "Laranja", "Vermelha", "Verde", "Roxa", "Marrom", "Preta"}));
    }
};

TIVELMAR_TEST_MAIN(TestGraduacoes)
#include "tst_graduacoes.moc"
