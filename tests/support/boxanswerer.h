#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace tivelmar::test {

/// What a modal message box showed before the test answered it.
struct SeenBox {
    QString title;
    QString text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool seen = false;
};

/// Answers the next modal message box by clicking the button with that text ("OK", "&Yes",
/// "&No"), recording what it showed. Keeps looking until a box appears; lives as long as the
/// test keeps it.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QString button = QStringLiteral("OK"))
        : m_button(std::move(button))
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { tryAnswer(); });
        m_timer.start();
    }
    const SeenBox &box() const { return m_box; }
    bool answered() const { return m_box.seen; }

private:
    void tryAnswer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        m_box.title = box->windowTitle();
        m_box.text = box->text();
        m_box.icon = box->icon();
        m_box.seen = true;
        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            m_box.buttons.append(button->text());
            if (button->text() == m_button)
                chosen = button;
        }
        m_timer.stop();
        if (chosen)
            chosen->click();
        else
            box->reject();
    }

    QString m_button;
    QTimer m_timer;
    SeenBox m_box;
};

} // namespace tivelmar::test
