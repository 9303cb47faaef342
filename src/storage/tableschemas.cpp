/*
 * Describes the program's tables as data: columns with their kind and text size, a secondary
 * index, and the rows a new belt table starts with. Small helpers build the column and row values,
 * makeSchemas() puts them together into one list, and all() builds that list on first use and
 * keeps it until the program ends. find() searches the same list and returns a pointer into it, so
 * a caller may keep the pointer and must not delete it.
 */
#include "storage/tableschemas.h"

namespace tivelmar::tableschemas {

namespace {

// The size stays 0 because it counts the characters of a text column and means nothing for a
// number.
ColumnSpec number(const char *name)
{
    return {QString::fromLatin1(name), FieldKind::Number, 0};
}

// A column given without a size, such as text("UF") in Alunos, takes fieldtext::defaultTextSize.
ColumnSpec text(const char *name, int size = fieldtext::defaultTextSize)
{
    return {QString::fromLatin1(name), FieldKind::Text, size};
}

ColumnSpec date(const char *name)
{
    return {QString::fromLatin1(name), FieldKind::Date, 0};
}

// Wraps another helper, as in added(date("DataRegistro")): it marks its own copy of the column and
// returns that, so the kind and size stay as the inner helper set them.
ColumnSpec added(ColumnSpec column)
{
    column.addedLater = true;
    return column;
}

// One initial row of Faixas. The values must stand in the order of that table's columns: Ordem,
// Faixa, MesesMinimos, AulasMinimas, Cor. Numbers go in as double. For example, belt(3,
// "Vermelha", 4, 32, "Vermelho") asks for 4 months and 32 classes in Amarela, the belt before it;
// Branca has none before it, hence 0 and 0.
QVariantList belt(int order, const char *name, int months, int classes, const char *colour)
{
    return {double(order), QString::fromUtf8(name), double(months), double(classes),
            QString::fromUtf8(colour)};
}

QList<TableSpec> makeSchemas()
{
    // The braces fill TableSpec by position: file name, table name, columns, indexes, addedLater,
    // initial rows. The two members before the last are easy to confuse with empty braces when a
    // table is copied as a pattern.
    TableSpec students{QStringLiteral("Alunos.DB"),
                       QStringLiteral("Alunos"),
                       {number("CodigoAluno"),
                        text("NomeAluno", 50),
                        text("SexoAluno", 10),
                        number("PesoAluno"),
                        number("AlturaAluno"),
                        date("DataInicioAluno"),
                        text("E-mailAluno", 60),
                        number("Fone1Aluno"),
                        number("Fone2Aluno"),
                        text("CidadeAluno", 50),
                        text("LograduraAluno", 50),
                        number("Numero"),
                        text("Bairro", 40),
                        number("Cep"),
                        text("UF"),
                        text("Complemento", 60),
                        text("NomeResponsavel", 50),
                        text("SexoResponsavel", 10),
                        text("Parentesco", 40),
                        number("Rg_Responsavel"),
                        number("CPF_Responsavel"),
                        text("E-mailResponsavel", 50),
                        text("Resp_Cidade", 50),
                        text("Resp_Logradura", 50),
                        number("Resp_Numero"),
                        text("Resp_Bairro", 50),
                        number("Resp_Cep"),
                        text("Resp_UF", 10),
                        text("Resp_Complemento", 60),
                        number("Fone1Responsavel"),
                        number("Fone2Responsavel"),
                        text("FaixaAluno", 30)},
                       {{QStringLiteral("IndexCodigoAluno"), {QStringLiteral("CodigoAluno")}}},
                       false,
                       {}};
    TableSpec instructors{QStringLiteral("Instrutores.DB"),
                          QStringLiteral("Instrutores"),
                          {number("CodigoInstrutor"), text("NomeInstrutor", 40), text("FaixaInstrutor"),
                           number("DanInstrutor"), number("Fone"), text("Cidade", 30), text("Rua", 30),
                           number("Numero"), number("Cep"), text("UF", 10), text("Modalidade", 40)},
                          {},
                          false,
                          {}};
    // The table belongs to the first layout, so its own flag is false; the upgrade concerns
    // DataRegistro alone, which carries the flag itself and stands last, after the older columns.
    TableSpec attendance{QStringLiteral("Presenca.DB"),
                         QStringLiteral("Presenca"),
                         {text("NomeAluno", 50), text("NomeInstrutor", 40), text("DiaSemana", 30),
                          text("Modalidade", 40), text("Mes", 50), text("Complemento", 70),
                          added(date("DataRegistro"))},
                         {},
                         false,
                         {}};
    // The minimums are the time in the belt before, to be promoted to this one.
    TableSpec belts{
        QStringLiteral("Faixas.DB"),
        QStringLiteral("Faixas"),
        {number("Ordem"), text("Faixa", 30), number("MesesMinimos"), number("AulasMinimas"), text("Cor", 20)},
        {},
        true,
        {belt(1, "Branca", 0, 0, "Branco"), belt(2, "Amarela", 3, 24, "Amarelo"),
         belt(3, "Vermelha", 4, 32, "Vermelho"), belt(4, "Laranja", 6, 48, "Laranja"),
         belt(5, "Verde", 6, 48, "Verde"), belt(6, "Roxa", 9, 72, "Roxo"),
         belt(7, "Marrom", 12, 96, "Marrom"), belt(8, "Preta", 24, 192, "Preto")}};
    // New as a whole, so the flag is on the table and its columns need none. It starts without
    // records.
    TableSpec promotions{QStringLiteral("Graduacoes.DB"),
                         QStringLiteral("Graduacoes"),
                         {number("CodigoAluno"), text("NomeAluno", 50), text("Faixa", 30),
                          date("DataGraduacao"), text("NomeInstrutor", 50), text("Observacao", 100)},
                         {},
                         true,
                         {}};
    return {students, instructors, attendance, belts, promotions};
}

} // namespace

const QList<TableSpec> &all()
{
    // A local static is built once, on the first call, even when threads race for it. The list is
    // const and never rebuilt, which keeps the pointers from find() valid.
    static const QList<TableSpec> schemas = makeSchemas();
    return schemas;
}

// Letter case is ignored but accents are not: "GRADUACOES" and "graduacoes.db" both find
// Graduacoes.DB, while "Graduações" gives nullptr, which the caller has to check for.
const TableSpec *find(const QString &fileName)
{
    // Iterates by reference over the static list; a copy of the element here would make the
    // returned address dangle.
    for (const TableSpec &spec : all())
        if (spec.fileName.compare(fileName, Qt::CaseInsensitive) == 0 ||
            spec.tableName.compare(fileName, Qt::CaseInsensitive) == 0)
            return &spec;
    return nullptr;
}

} // namespace tivelmar::tableschemas
