/*
 * Tells how many digits a code column holds by searching a small fixed list, letter case aside; a
 * column not listed gives 0.
 */
#include "data/codedigits.h"

#include <array>

namespace tivelmar::codedigits {

namespace {
struct CodeField {
    const char16_t *table;
    const char16_t *field;
    int digits;
};
constexpr std::array codeFields{
    CodeField{u"Alunos", u"Cep", 8},
    CodeField{u"Alunos", u"Resp_Cep", 8},
    CodeField{u"Alunos", u"CPF_Responsavel", 11},
    CodeField{u"Instrutores", u"Cep", 8},
};
} // namespace

int forField(const QString &tableName, const QString &fieldName)
{
    // "Alunos.DB" has its point at 6, so "Alunos" is compared; a name without a point is compared
    // whole.
    const qsizetype point = tableName.indexOf(u'.');
    const QStringView table = QStringView(tableName).left(point < 0 ? tableName.size() : point);
    for (const CodeField &code : codeFields)
        if (table.compare(QStringView(code.table), Qt::CaseInsensitive) == 0 &&
            fieldName.compare(QStringView(code.field), Qt::CaseInsensitive) == 0)
            return code.digits;
    return 0;
}

} // namespace tivelmar::codedigits
