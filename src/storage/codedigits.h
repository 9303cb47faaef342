#pragma once

#include <QString>

/// Number fields of the program's tables that hold codes written with a fixed count of digits.
namespace tivelmar::codedigits {

/// The digits a field is shown with, leading zeros included: 8 for a postal code (CEP: `Cep` and
/// `Resp_Cep` of Alunos.DB, `Cep` of Instrutores.DB), 11 for the guardian's CPF
/// (`CPF_Responsavel`); 0, the general number format, for every other field. The table is named
/// as a cursor stores it ("Alunos.DB", "alunos"), both names without regard to letter case.
int forField(const QString &tableName, const QString &fieldName);
/// Whether a number field holds a code that people write with punctuation (a CEP, CPF, RG or
/// telephone: "78045-000", "(65) 3322-1100"); its box drops that punctuation as it is typed.
bool isPunctuatedCode(const QString &tableName, const QString &fieldName);

} // namespace tivelmar::codedigits
