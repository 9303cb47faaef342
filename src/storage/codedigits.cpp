/*
 * Looks up number fields that hold codes in one fixed list. Both public functions share the same
 * search and differ in what they make of an entry.
 */
#include "storage/codedigits.h"

#include <array>

namespace tivelmar::codedigits {

namespace {
// One listed field. A digits value of 0 still marks a punctuated code but asks for the general
// number format, so forField gives 0 both for a telephone and for a field not listed.
struct CodeField {
    const char16_t *table;
    const char16_t *field;
    int digits;
};
// Telephones and the RG have no fixed count of digits: they keep the general format.
constexpr std::array codeFields{
    CodeField{u"Alunos", u"Cep", 8},
    CodeField{u"Alunos", u"Resp_Cep", 8},
    CodeField{u"Alunos", u"CPF_Responsavel", 11},
    CodeField{u"Alunos", u"Rg_Responsavel", 0},
    CodeField{u"Alunos", u"Fone1Aluno", 0},
    CodeField{u"Alunos", u"Fone2Aluno", 0},
    CodeField{u"Alunos", u"Fone1Responsavel", 0},
    CodeField{u"Alunos", u"Fone2Responsavel", 0},
    CodeField{u"Instrutores", u"Cep", 8},
    CodeField{u"Instrutores", u"Fone", 0},
};

const CodeField *find(const QString &tableName, const QString &fieldName)
{
    // The table name is compared up to its first point: "Alunos.DB" is cut at 6 and matches
    // "Alunos".
    const qsizetype point = tableName.indexOf(u'.');
    const QStringView table = QStringView(tableName).left(point < 0 ? tableName.size() : point);
    for (const CodeField &code : codeFields)
        if (table.compare(QStringView(code.table), Qt::CaseInsensitive) == 0 &&
            fieldName.compare(QStringView(code.field), Qt::CaseInsensitive) == 0)
            return &code;
    return nullptr;
}
} // namespace

int forField(const QString &tableName, const QString &fieldName)
{
    const CodeField *code = find(tableName, fieldName);
    return code ? code->digits : 0;
}

bool isPunctuatedCode(const QString &tableName, const QString &fieldName)
{
    return find(tableName, fieldName) != nullptr;
}

} // namespace tivelmar::codedigits
