/*
 * Describes the program's tables as fixed data: file name, table name, ordered columns and
 * indexes. Small helpers build the columns, makeSchemas() puts the tables together, and all() does
 * this once and keeps the list. find() searches that list and returns a pointer into it, which
 * stays valid while the program runs.
 */
#include "data/tableschemas.h"

namespace tivelmar::tableschemas {

namespace {

// Size stays 0 because only text columns count characters.
ColumnSpec number(const char *name)
{
    return {QString::fromLatin1(name), FieldKind::Number, 0};
}

// Without a size the column takes the default length, as UF does in Alunos while Resp_UF asks for
// 10.
ColumnSpec text(const char *name, int size = fieldtext::defaultTextSize)
{
    return {QString::fromLatin1(name), FieldKind::Text, size};
}

ColumnSpec date(const char *name)
{
    return {QString::fromLatin1(name), FieldKind::Date, 0};
}

// The names are identifiers, odd spellings included: correcting "LograduraAluno" here would name a
// different column.
QList<TableSpec> makeSchemas()
{
    // "E-mailAluno" and "E-mailResponsavel" contain a hyphen, so SQL must quote them or it reads a
    // subtraction.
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
                       {{QStringLiteral("IndexCodigoAluno"), {QStringLiteral("CodigoAluno")}}}};
    TableSpec instructors{QStringLiteral("Instrutores.DB"),
                          QStringLiteral("Instrutores"),
                          {number("CodigoInstrutor"), text("NomeInstrutor", 40), text("FaixaInstrutor"),
                           number("DanInstrutor"), number("Fone"), text("Cidade", 30), text("Rua", 30),
                           number("Numero"), number("Cep"), text("UF", 10), text("Modalidade", 40)},
                          {}};
    // Rows carry the student's and the instructor's names as text and no code, so nothing in this
    // layout ties them to a CodigoAluno or CodigoInstrutor.
    TableSpec attendance{QStringLiteral("Presenca.DB"),
                         QStringLiteral("Presenca"),
                         {text("NomeAluno", 50), text("NomeInstrutor", 40), text("DiaSemana", 30),
                          text("Modalidade", 40), text("Mes", 50), text("Complemento", 70),
                          date("DataRegistro")},
                         {}};
    return {students, instructors, attendance};
}

} // namespace

const QList<TableSpec> &all()
{
    // Built on the first call and never rebuilt; the language makes this initialisation happen
    // once even when threads race to it.
    static const QList<TableSpec> schemas = makeSchemas();
    return schemas;
}

// The file name and the table name both match, in any case: "PRESENCA" finds Presenca.DB. A path
// is not stripped, so "dados/Alunos.DB" finds nothing.
const TableSpec *find(const QString &fileName)
{
    for (const TableSpec &spec : all())
        if (spec.fileName.compare(fileName, Qt::CaseInsensitive) == 0 ||
            spec.tableName.compare(fileName, Qt::CaseInsensitive) == 0)
            return &spec;
    return nullptr;
}

} // namespace tivelmar::tableschemas
