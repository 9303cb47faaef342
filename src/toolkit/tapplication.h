#pragma once

#include "core/componentregistry.h"

#include <QApplication>
#include <QPointer>
#include <functional>
#include <vector>

namespace tivelmar {

class Exception;
class TForm;

/// The application object: program title, the application's error box, the component registry
/// and the program-wide list of pending cross-window references.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    ~TApplication() override;

    static TApplication *instance();

    /// The program file's name without folder, cut at its first point, every letter after the
    /// first in lower case ("TIVELMAR.EXE" gives "Tivelmar").
    static QString titleFromProgramFile(const QString &programFile);
    QString title() const { return m_title; }

    ComponentRegistry &registry() { return m_registry; }

    /// Runs an action whose errors nobody catches: an exception is shown by the error box and
    /// the program goes on. Returns false when the action failed.
    static bool guard(const std::function<void()> &action);
    /// The application's error box: program title, error icon, OK, the message with a point added
    /// when its last character comes after the point in character order.
    static void showException(const std::exception &error);
    static QString errorBoxText(const QString &message);

    /// A reference from one window's definition to a component of another window.
    struct PendingReference {
        QPointer<QObject> target; // the component whose property waits
        QByteArray property;      // the property to set
        QString windowName;       // "FormCadastroAluno"
        QString componentName;    // "DSAlunos"
    };
    void addPendingReference(PendingReference reference);
    /// Sets every waiting reference whose window has finished loading; the rest stay.
    void resolvePendingReferences(const std::vector<TForm *> &loadedWindows);
    const std::vector<PendingReference> &pendingReferences() const { return m_pending; }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    bool pendingValueAllowsClick(QObject *receiver);

    QString m_title;
    ComponentRegistry m_registry;
    std::vector<PendingReference> m_pending;
};

} // namespace tivelmar
