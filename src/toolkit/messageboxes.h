#pragma once

#include <QString>

class QMessageBox;

namespace tivelmar {

/// The plain message box: the program title, the text and one "OK"; returns when dismissed.
void showMessage(const QString &text);

/// The confirmation box: title "Confirm", the question, the buttons "&Yes" and "&No".
/// True only when Yes was chosen (No, Esc or the close box answer false).
bool confirm(const QString &question);

} // namespace tivelmar
