/*
 * Composes the Portuguese descriptions of tables, fields and the record key. forTable() and
 * forColumn() look names up in constant arrays, without regard to case, and fall back to a
 * generated sentence when there is no entry. forColumn() also appends the kind of value, which
 * kindOf() works out from the ColumnSpec, so that part follows the schema and is not written in
 * the arrays. otherServerTables() takes a separate array, which has no such specs, and copies its
 * texts as they stand.
 */
#include "storage/tablenotes.h"

#include "storage/codedigits.h"
#include "storage/tableschemas.h"

#include <span>

namespace tivelmar::tablenotes {

namespace {

// Both pointers must be zero-terminated UTF-16 literals, because QStringView and
// QString::fromUtf16() find the end of the text by the terminator.
struct ColumnNote {
    const char16_t *column;
    const char16_t *holds;
};

// The span does not own its notes; it views one of the constant arrays in this namespace, which
// live as long as the program.
struct TableNote {
    const char16_t *table;
    const char16_t *holds;
    std::span<const ColumnNote> columns;
};

// The first text of each entry is a look-up key and has to match the schema's column name in all
// but letter case, hyphens and underscores included. A key that matches nothing raises no error:
// forColumn() just gives its generic text for that column.
constexpr ColumnNote students[] = {
    {u"CodigoAluno", u"Código do aluno, dado pela secretaria"},
    {u"NomeAluno", u"Nome do aluno"},
    {u"SexoAluno", u"Sexo do aluno (Masculino ou Feminino)"},
    {u"PesoAluno", u"Peso do aluno, em quilos"},
    {u"AlturaAluno", u"Altura do aluno, em metros"},
    {u"DataInicioAluno", u"Dia em que o aluno começou na academia"},
    {u"E-mailAluno", u"Endereço de e-mail do aluno"},
    {u"Fone1Aluno", u"Primeiro telefone do aluno, com DDD"},
    {u"Fone2Aluno", u"Segundo telefone do aluno, com DDD"},
    {u"CidadeAluno", u"Cidade do endereço do aluno"},
    {u"LograduraAluno", u"Logradouro (rua, avenida) do endereço do aluno"},
    {u"Numero", u"Número do endereço do aluno"},
    {u"Bairro", u"Bairro do endereço do aluno"},
    {u"Cep", u"CEP do endereço do aluno"},
    {u"UF", u"Estado (UF) do endereço do aluno"},
    {u"Complemento", u"Complemento do endereço do aluno"},
    {u"NomeResponsavel", u"Nome do responsável pelo aluno"},
    {u"SexoResponsavel", u"Sexo do responsável (Masculino ou Feminino)"},
    {u"Parentesco", u"Parentesco do responsável com o aluno"},
    {u"Rg_Responsavel", u"RG do responsável"},
    {u"CPF_Responsavel", u"CPF do responsável"},
    {u"E-mailResponsavel", u"Endereço de e-mail do responsável"},
    {u"Resp_Cidade", u"Cidade do endereço do responsável"},
    {u"Resp_Logradura", u"Logradouro (rua, avenida) do endereço do responsável"},
    {u"Resp_Numero", u"Número do endereço do responsável"},
    {u"Resp_Bairro", u"Bairro do endereço do responsável"},
    {u"Resp_Cep", u"CEP do endereço do responsável"},
    {u"Resp_UF", u"Estado (UF) do endereço do responsável"},
    {u"Resp_Complemento", u"Complemento do endereço do responsável"},
    {u"Fone1Responsavel", u"Primeiro telefone do responsável, com DDD"},
    {u"Fone2Responsavel", u"Segundo telefone do responsável, com DDD"},
    {u"FaixaAluno", u"Faixa (graduação) atual do aluno"},
};

// Numero, Cep and UF are keys in the students array too. They do not clash, because noteOf() picks
// the table first and searches only that table's notes.
constexpr ColumnNote instructors[] = {
    {u"CodigoInstrutor", u"Código do instrutor, dado pela secretaria"},
    {u"NomeInstrutor", u"Nome do instrutor"},
    {u"FaixaInstrutor", u"Faixa (graduação) do instrutor"},
    {u"DanInstrutor", u"Grau (dan) da faixa preta do instrutor"},
    {u"Fone", u"Telefone do instrutor, com DDD"},
    {u"Cidade", u"Cidade do endereço do instrutor"},
    {u"Rua", u"Rua do endereço do instrutor"},
    {u"Numero", u"Número do endereço do instrutor"},
    {u"Cep", u"CEP do endereço do instrutor"},
    {u"UF", u"Estado (UF) do endereço do instrutor"},
    {u"Modalidade", u"Modalidade que o instrutor ensina"},
};

// NomeAluno has another text here than in the students array: here it describes a copy made when
// the attendance was registered.
constexpr ColumnNote attendance[] = {
    {u"NomeAluno", u"Nome do aluno, copiado da lista de alunos quando a presença foi registrada"},
    {u"NomeInstrutor", u"Nome do instrutor, copiado da lista de instrutores"},
    {u"DiaSemana", u"Dia da semana do treino"},
    {u"Modalidade", u"Modalidade do treino"},
    {u"Mes", u"Mês do treino"},
    {u"Complemento", u"Observação sobre a presença"},
    {u"DataRegistro",
     u"Dia em que a presença foi registrada (em branco nas registradas antes de ele ser guardado)"},
};

// The two minimums are described as time and classes spent in the belt before, so a belt's own
// record tells what is needed to reach it.
constexpr ColumnNote belts[] = {
    {u"Ordem", u"Lugar da faixa na ordem das faixas da academia"},
    {u"Faixa", u"Nome da faixa"},
    {u"MesesMinimos", u"Meses na faixa anterior para poder fazer o exame desta"},
    {u"AulasMinimas", u"Aulas (presenças) na faixa anterior para poder fazer o exame desta"},
    {u"Cor", u"Cor da faixa"},
};

constexpr ColumnNote promotions[] = {
    {u"CodigoAluno", u"Código do aluno graduado"},
    {u"NomeAluno", u"Nome do aluno, copiado do cadastro quando a graduação foi salva"},
    {u"Faixa", u"Faixa que o aluno recebeu"},
    {u"DataGraduacao", u"Dia da graduação"},
    {u"NomeInstrutor", u"Nome do instrutor, copiado da lista de instrutores"},
    {u"Observacao", u"Observação sobre a graduação"},
};

// One entry per table; a new table adds its own array of fields and a line here.
constexpr TableNote tables[] = {
    {u"Alunos", u"Alunos da academia, cada um com o seu responsável (arquivo Alunos.DB do Tivelmar)",
     students},
    {u"Instrutores", u"Instrutores da academia (arquivo Instrutores.DB do Tivelmar)", instructors},
    {u"Presenca",
     u"Presenças registradas: aluno, instrutor, modalidade, dia da semana e mês, guardados "
     u"como texto (arquivo Presenca.DB do Tivelmar)",
     attendance},
    {u"Faixas",
     u"Faixas da academia em ordem, com os requisitos de cada exame (arquivo Faixas.DB do Tivelmar)", belts},
    {u"Graduacoes", u"Graduações dos alunos, uma por exame (arquivo Graduacoes.DB do Tivelmar)", promotions},
};

// The tables a server holds besides the program's own, their columns' kinds written out.
constexpr ColumnNote keptRecords[] = {
    {u"table_name", u"Nome da tabela de onde o registro foi excluído: texto"},
    {u"tivelmar_key", u"Chave que o registro tinha na sua tabela: número inteiro"},
    {u"deleted_at", u"Quando o registro foi excluído, pelo relógio do servidor: data e hora"},
    {u"record", u"Os demais campos do registro, pelo nome de cada um: objeto JSON"},
};

// Kept apart from the array above, so noteOf() does not find these tables. The 30 days are plain
// text and do not follow deletedRecordDays; a change to that constant has to be made here as well.
constexpr TableNote otherTables[] = {
    {u"tivelmar_deleted",
     u"Registros excluídos das tabelas do Tivelmar, guardados por 30 dias para que possam ser "
     u"recuperados (tivelmar-db deleted, tivelmar-db undelete)",
     keptRecords},
};

// The result points into the constant array, so it stays valid and must not be freed; null means
// that the table has no entry.
const TableNote *noteOf(const TableSpec &table)
{
    for (const TableNote &note : tables)
        if (table.tableName.compare(QStringView(note.table), Qt::CaseInsensitive) == 0)
            return &note;
    return nullptr;
}

// Null stands for an unknown table as well as an unknown column; forColumn() treats the two alike.
const ColumnNote *noteOf(const TableSpec &table, const QString &columnName)
{
    if (const TableNote *note = noteOf(table))
        for (const ColumnNote &column : note->columns)
            if (columnName.compare(QStringView(column.column), Qt::CaseInsensitive) == 0)
                return &column;
    return nullptr;
}

QString kindOf(const TableSpec &table, const ColumnSpec &column)
{
    // Without a default label, compilers can warn when a FieldKind has no case. Such a kind would
    // get the empty text at the end, and the description would stop after its colon.
    switch (column.kind) {
    case FieldKind::Number:
        // A positive digit count takes precedence over the two texts below. It is worth stating
        // because a number drops leading zeros: the code 01310 is stored as 1310, and only the
        // count of 5 tells a reader to put the zero back.
        if (const int digits = codedigits::forField(table.tableName, column.name); digits > 0)
            return QStringLiteral("%1 algarismos guardados como número (os zeros à esquerda não são "
                                  "guardados)")
                .arg(digits);
        // Reached when no digit count is known: a punctuated code is still described as digits,
        // and any other number as floating point.
        return codedigits::isPunctuatedCode(table.tableName, column.name)
                   ? QStringLiteral("algarismos guardados como número")
                   : QStringLiteral("número (ponto flutuante)");
    case FieldKind::Text:
        return QStringLiteral("texto de até %1 caracteres").arg(column.size);
    case FieldKind::Date:
        return QStringLiteral("data (dia, sem hora)");
    }
    return {};
}

} // namespace

QString forTable(const TableSpec &table)
{
    if (const TableNote *note = noteOf(table))
        return QString::fromUtf16(note->holds);
    // Both names go into one arg() call, which replaces the markers in a single pass, so a percent
    // sign and digit inside the table name are not taken for a marker.
    return QStringLiteral("Tabela %1 do Tivelmar (arquivo %2)").arg(table.tableName, table.fileName);
}

QString forColumn(const TableSpec &table, const ColumnSpec &column)
{
    // The kind is worked out whether or not there is a note, since both results end with it. For
    // NomeAluno as a text column of size 40, the result is "Nome do aluno: texto de até 40
    // caracteres".
    const ColumnNote *note = noteOf(table, column.name);
    const QString kind = kindOf(table, column);
    if (!note)
        return QStringLiteral("Campo %1: %2").arg(column.name, kind);
    return QString::fromUtf16(note->holds) + QStringLiteral(": ") + kind;
}

QString forRecordKey()
{
    // The key has no ColumnSpec from which kindOf() could work, as it is not among a table's
    // columns, so its kind is written into the sentence.
    return QStringLiteral("Chave do registro, dada pelo programa e nunca reutilizada; as janelas não a "
                          "mostram: número inteiro");
}

QList<ServerTable> otherServerTables()
{
    QList<ServerTable> described;
    for (const TableNote &table : otherTables) {
        // fromUtf16() copies the text, so the returned list does not depend on the arrays. The
        // columns start empty and are appended in the order of the notes.
        ServerTable server{QString::fromUtf16(table.table), QString::fromUtf16(table.holds), {}};
        for (const ColumnNote &column : table.columns)
            server.columns.append({QString::fromUtf16(column.column), QString::fromUtf16(column.holds)});
        described.append(server);
    }
    return described;
}

} // namespace tivelmar::tablenotes
