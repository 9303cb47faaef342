#include "app/unitpainelcontroles.h"

#include "app/pendingrecords.h"
#include "forms/unitcadastroaluno.h"
#include "forms/unitcadastroinstrutor.h"
#include "forms/unitcadastropresenca.h"
#include "forms/unitchamada.h"
#include "forms/unitfaixas.h"
#include "forms/unitgraduacoes.h"
#include "reports/trvproject.h"
#include "toolkit/localeformats.h"
#include "toolkit/tapplication.h"
#include "toolkit/tstatusbar.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace tivelmar {

TFormControle *FormControle = nullptr;

namespace {
enum StatusPanel { PanelDate = 2, PanelTime = 4 };
}

TFormControle::TFormControle(QWidget *parent)
    : TForm(parent)
{}

void TFormControle::loaded()
{
    TForm::loaded();
    m_statusBar = component<TStatusBar>(QStringLiteral("StatusBar1"));
    m_reports = component<TRvProject>(QStringLiteral("RvRelatorioAlunos"));
}

QString TFormControle::dateText(const QDate &date, const QLocale &locale)
{
    return locale.dayName(date.dayOfWeek(), QLocale::LongFormat) + QStringLiteral(",  ") +
           QString::number(date.day()) + QStringLiteral(" ") + QStringLiteral(" de ") +
           locale.monthName(date.month(), QLocale::LongFormat) + QStringLiteral(" de ") +
           date.toString(QStringLiteral("yyyy")) + QStringLiteral("  ");
}

void TFormControle::Timer1Timer(QObject *)
{
    // The locale is read at every tick, so a change of the regional settings shows at the next one.
    const QLocale locale;
    m_statusBar->setPanelText(PanelDate, dateText(QDate::currentDate(), locale));
    m_statusBar->setPanelText(PanelTime, formatLongTime(QTime::currentTime(), locale));
}

void TFormControle::Aluno1Click(QObject *)
{
    FormCadastroAluno->showModal();
}

void TFormControle::Estrutor1Click(QObject *)
{
    FormCadastroInstrutor->showModal();
}

void TFormControle::Presena2Click(QObject *)
{
    FormPresenca->showModal();
}

void TFormControle::Graduacoes1Click(QObject *)
{
    FormGraduacoes->showModal();
}

void TFormControle::Chamada1Click(QObject *)
{
    FormChamada->showModal();
}

void TFormControle::runReport(const QString &name)
{
    // While a report is being generated, a request brings that run forward and selects nothing.
    if (m_reports->isRunning()) {
        m_reports->bringRunForward();
        return;
    }
    // A name no report bears leaves the active report as it was, and that one runs.
    m_reports->selectReport(name, true);
    m_reports->execute();
}

void TFormControle::RelatrioAlunos1Click(QObject *)
{
    runReport(QStringLiteral("reportalunos"));
}

void TFormControle::RelatriodePresena1Click(QObject *)
{
    runReport(QStringLiteral("reportPresenca"));
}

void TFormControle::AptosparaExame1Click(QObject *)
{
    runReport(QStringLiteral("reportAptos"));
}

void TFormControle::AlunosAusentes1Click(QObject *)
{
    runReport(QStringLiteral("reportAusentes"));
}

void TFormControle::closeEvent(QCloseEvent *event)
{
    // Typed work still pending in a registration window is saved or dropped as the user says;
    // without any, closing the main window ends the program at once, without a question.
    bool mayEnd = false;
    TApplication::guard([&mayEnd] {
        mayEnd = pendingrecords::settleBeforeEnd(
            {FormCadastroAluno ? FormCadastroAluno->recordTable() : nullptr,
             FormCadastroInstrutor ? FormCadastroInstrutor->recordTable() : nullptr,
             FormPresenca ? FormPresenca->recordTable() : nullptr,
             FormGraduacoes ? FormGraduacoes->recordTable() : nullptr,
             FormFaixas ? FormFaixas->recordTable() : nullptr});
    });
    if (!mayEnd) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::exit(0);
}

} // namespace tivelmar
