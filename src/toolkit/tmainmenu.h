#pragma once

#include "core/component.h"

#include <QAction>
#include <QObject>

class QMenuBar;
class QWidget;

namespace tivelmar {

/// One menu entry; its child entries make a submenu. The caption "-" makes a separator.
class TMenuItem : public QObject, public Component {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    explicit TMenuItem(QObject *parent = nullptr);
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    bool isSeparator() const { return m_caption == QLatin1String("-"); }
    QList<TMenuItem *> items() const;
    /// The action that shows this entry (made by the menu bar).
    QAction *action() const { return m_action; }
    void setAction(QAction *action);

signals:
    void OnClick();

private:
    QString m_caption;
    QAction *m_action = nullptr;
};

/// The window's menu bar. Access keys are assigned to the entries automatically: each entry
/// takes the first letter of its caption that no earlier entry of its menu has taken.
class TMainMenu : public QObject, public Component {
    Q_OBJECT
public:
    explicit TMainMenu(QObject *parent = nullptr);
    QList<TMenuItem *> items() const;
    /// Makes the menu bar of the window, owned by it.
    QMenuBar *buildMenuBar(QWidget *window);
    /// "Relatório de Presença" after "Relatório Alunos" gives "R&elatório de Presença".
    static QStringList withAccessKeys(const QStringList &captions);
};

} // namespace tivelmar
