/*
 * Shows modal boxes over the active window and returns once they are answered. showMessage() only
 * informs, while confirm() and askYesNoCancel() share ask(), which builds the buttons and turns
 * the clicked one into an Answer.
 */
#include "toolkit/messageboxes.h"

#include "toolkit/tapplication.h"

#include <QMessageBox>
#include <QPushButton>

namespace tivelmar {

void showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, TApplication::instance()->title(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.exec();
}

namespace {
// The platform's confirmation box: title "Confirm", the question icon, "&Yes" (the default unless
// told otherwise) and "&No", and "Cancel" when asked for; Esc answers the last of them.
Answer ask(const QString &question, bool withCancel, Answer defaultAnswer = Answer::Yes)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ConfirmBox"));
    QPushButton *yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    QPushButton *cancel =
        withCancel ? box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole) : nullptr;
    // Cancel as the default counts only when that button exists; without it the default falls back
    // to Yes.
    box.setDefaultButton(defaultAnswer == Answer::No                 ? no
                         : defaultAnswer == Answer::Cancel && cancel ? cancel
                                                                     : yes);
    // Named explicitly so that Esc and the close box have an answer in both forms: Cancel with
    // three buttons, No with two.
    box.setEscapeButton(cancel ? cancel : no);
    box.exec();
    if (box.clickedButton() == yes)
        return Answer::Yes;
    // Whatever is neither Yes nor No counts as Cancel, which confirm() reports as false.
    return box.clickedButton() == no ? Answer::No : Answer::Cancel;
}
} // namespace

bool confirm(const QString &question, Answer defaultAnswer)
{
    return ask(question, false, defaultAnswer) == Answer::Yes;
}

Answer askYesNoCancel(const QString &question)
{
    return ask(question, true);
}

} // namespace tivelmar
