/*
 * Extends the record form for promotions: after the base has loaded, it puts a PromotionLedger on
 * the table, dates new records today and fills the belt box from the belts table. The belt names
 * are read again at each show and after the belts window closes. Hiding the window refreshes the
 * student window's table.
 */
#include "forms/unitgraduacoes.h"

#include "data/tfield.h"
#include "dbcontrols/tdbcombobox.h"
#include "forms/unitcadastroaluno.h"
#include "forms/unitfaixas.h"
#include "storage/rowreader.h"
#include "toolkit/tapplication.h"

#include <QDate>

namespace tivelmar {

TFormGraduacoes *FormGraduacoes = nullptr;

TFormGraduacoes::TFormGraduacoes(QWidget *parent)
    : TRecordForm(
          QStringLiteral("TableGraduacoes"), QStringLiteral("DBLookupComboBoxAluno"),
          {QStringLiteral("TableGraduacoes"), QStringLiteral("NomeAluno"), QStringLiteral("CodigoAluno")},
          parent)
{}

TFormGraduacoes::~TFormGraduacoes() = default;

void TFormGraduacoes::loaded()
{
    TRecordForm::loaded();
    TTable *promotions = recordTable();
    m_ledger = std::make_unique<PromotionLedger>(*promotions);
    connect(promotions, &TTable::newRecord, this, [promotions] {
        promotions->fieldByName(QStringLiteral("DataGraduacao"))->setValue(QDate::currentDate());
    });
    m_belts = component<TDBComboBox>(QStringLiteral("DBComboBoxFaixa"));
    connect(this, &TForm::OnShow, this, [this] { TApplication::guard([this] { refreshBelts(); }); });
}

void TFormGraduacoes::refreshBelts()
{
    const auto *belts = component<TTable>(QStringLiteral("TableListaFaixas"));
    // Sorted by Ordem and reading Faixa alone, so value(0) below is the belt name. At most 1000
    // rows are taken, and empty names are skipped.
    const std::unique_ptr<storage::RowReader> rows =
        belts->snapshotReader({}, {}, {QStringLiteral("Ordem")}, {}, {QStringLiteral("Faixa")});
    QStringList names;
    for (const storage::Row &row : rows->first(1000))
        if (const QString name = row.values.value(0).toString(); !name.isEmpty())
            names.append(name);
    m_belts->setItems(names);
}

void TFormGraduacoes::hideEvent(QHideEvent *event)
{
    TRecordForm::hideEvent(event);
    TTable *students = FormCadastroAluno ? FormCadastroAluno->recordTable() : nullptr;
    // Refreshes only in Browse, so a student record being inserted or edited is left alone.
    if (students && students->state() == TTable::State::Browse)
        TApplication::guard([students] { students->refresh(); });
}

void TFormGraduacoes::BitBtnFaixasClick(QObject *)
{
    FormFaixas->showModal();
    refreshBelts();
}

} // namespace tivelmar
