#pragma once

#include <QString>

class QMessageBox;

namespace tivelmar {

/// The plain message box: the program title, the text and one "OK"; returns when dismissed.
void showMessage(const QString &text);

/// What the Yes/No/Cancel question was answered with.
enum class Answer { Yes, No, Cancel };

/// The confirmation box: title "Confirm", the question, the buttons "&Yes" and "&No", with
/// `defaultAnswer`'s button answering Enter. True only when Yes was chosen (No, Esc or the close
/// box answer false).
bool confirm(const QString &question, Answer defaultAnswer = Answer::Yes);

/// The confirmation box with a third button: title "Confirm", the question, "&Yes", "&No" and
/// "Cancel". Esc and the close box answer Cancel.
Answer askYesNoCancel(const QString &question);

} // namespace tivelmar
