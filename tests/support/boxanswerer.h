#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace tivelmar::test {

/// What a modal message box showed before the test answered it.
struct SeenBox {
    QString title;
    QString text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString defaultButton; ///< the text of the button Enter answers with
    bool seen = false;
};

/// Answers modal message boxes while it lives: the first with the button of that text ("OK",
/// "&Yes", "&No"), or with the Enter key as a person presses it (pressEnter), any later one with
/// "OK", recording what each showed.
class BoxAnswerer : public QObject {
public:
    static inline const QString pressEnter = QStringLiteral("<Enter>");

    explicit BoxAnswerer(QString button = QStringLiteral("OK"))
        : m_button(std::move(button))
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { tryAnswer(); });
        m_timer.start();
    }
    /// The first box answered (seen = false when none came).
    const SeenBox &box() const { return m_boxes.isEmpty() ? m_none : m_boxes.front(); }
    const QList<SeenBox> &boxes() const { return m_boxes; }
    bool answered() const { return !m_boxes.isEmpty(); }

private:
    void tryAnswer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        SeenBox seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        seen.seen = true;
        const QString wanted = m_boxes.isEmpty() ? m_button : QStringLiteral("OK");
        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            seen.buttons.append(button->text());
            if (button->text() == wanted)
                chosen = button;
        }
        m_boxes.append(seen);
        if (wanted == pressEnter)
            QTest::keyClick(box, Qt::Key_Return);
        else if (chosen)
            chosen->click();
        else
            box->reject();
    }

    QString m_button;
    QTimer m_timer;
    QList<SeenBox> m_boxes;
    SeenBox m_none;
};

} // namespace tivelmar::test
