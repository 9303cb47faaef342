#pragma once

#include "toolkit/tform.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace tivelmar {

class TRvProject;
class TStatusBar;

/// The control panel, the main window: the menu that opens the registration windows and starts
/// the reports, and the status bar with the academy's name, the date and the time.
class TFormControle : public TForm {
    Q_OBJECT
public:
    explicit TFormControle(QWidget *parent = nullptr);

    /// "quarta-feira,  30  de dezembro de 2026  " for 30/12/2026 in pt_BR.
    static QString dateText(const QDate &date, const QLocale &locale);

    TStatusBar *statusBar1() const { return m_statusBar; }
    TRvProject *rvRelatorioAlunos() const { return m_reports; }

public slots:
    void Aluno1Click(QObject *sender);
    void Estrutor1Click(QObject *sender);
    void Presena2Click(QObject *sender);
    void Graduacoes1Click(QObject *sender);
    void Chamada1Click(QObject *sender);
    void RelatrioAlunos1Click(QObject *sender);
    void RelatriodePresena1Click(QObject *sender);
    void AptosparaExame1Click(QObject *sender);
    void AlunosAusentes1Click(QObject *sender);
    void Timer1Timer(QObject *sender);

protected:
    void loaded() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void runReport(const QString &name);

    TStatusBar *m_statusBar = nullptr;
    TRvProject *m_reports = nullptr;
};

/// The program-wide instance (made at start, owned by the window set).
extern TFormControle *FormControle;

} // namespace tivelmar
