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
void prepareQuestion(QMessageBox &box)
{
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QStringLiteral("Confirm"));
    box.setObjectName(QStringLiteral("ConfirmBox"));
}
} // namespace

bool confirm(const QString &question)
{
    QMessageBox box(QApplication::activeWindow());
    prepareQuestion(box);
    box.setText(question);
    QPushButton *yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

Answer askYesNoCancel(const QString &question)
{
    QMessageBox box(QApplication::activeWindow());
    prepareQuestion(box);
    box.setText(question);
    QPushButton *yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes)
        return Answer::Yes;
    return box.clickedButton() == no ? Answer::No : Answer::Cancel;
}

} // namespace tivelmar
