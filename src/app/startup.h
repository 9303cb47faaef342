#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace tivelmar {

class DamageNotices;
class TApplication;
class TForm;

/// The program's five windows, made at start in their fixed order and destroyed at its end.
/// The program-wide instance variables refer to them while they live.
class WindowSet {
public:
    /// definitionFolder holds the window definitions, "<window name>.json" each.
    explicit WindowSet(QString definitionFolder = QStringLiteral(":/forms"));
    ~WindowSet();
    WindowSet(const WindowSet &) = delete;
    WindowSet &operator=(const WindowSet &) = delete;

    /// Makes and loads the windows in order. When one fails, it is destroyed, its instance
    /// variable emptied, no further window is made, and the error propagates. Once all are made,
    /// validates them (see validate()); that error propagates too.
    void create();
    /// Goes through every window's components in window and declaration order: a cross-window
    /// reference still unresolved throws EReadError naming the window, the component, the
    /// property and the reference; then each component's validate() hook runs.
    void validate() const;
    /// Destroys the windows in the order they were made; their cursors close.
    void destroy();
    TForm *mainWindow() const;
    const std::vector<TForm *> &windows() const { return m_loaded; }

private:
    template <class Window> void createWindow(Window *&instance, const char *definition);

    QString m_definitionFolder;
    std::vector<std::unique_ptr<TForm>> m_owned;
    std::vector<TForm *> m_loaded;
    std::vector<std::function<void()>> m_forgetInstances;
};

/// Registers every component class of the program with the application's registry.
void registerComponents(TApplication &app);

/// The box shown when start-up fails: "Application Error", the error icon, OK, and
/// "Exception <class> in module <program> at <address>.\n<message>[.]\n", followed by the line
/// naming the database tool's commands when the database folder or a table file is missing
/// (firststart::missingDatabaseHint()). Returns when dismissed.
void showStartupFailure(const std::exception &error);
/// The text of that box; hint, when not empty, is its last line.
QString startupFailureText(const std::exception &error, const QString &programFile, const QString &hint = {});

/// Makes the windows; when that fails, shows the start-up failure box, destroys the windows made
/// so far and answers false.
bool startUp(WindowSet &windows);

/// From now on, while context lives, tells in the plain message box, once for each table file,
/// that its check found it damaged and that it is open for reading only. The check runs while the
/// windows are already in use, so the notice comes at the next turn of the event loop after its
/// verdict (at the latest when a write asks for it).
/// Answers the object that tells (see DamageNotices), a child of context.
DamageNotices *noticeDamagedTables(QObject *context);

/// Start-up, message loop and end: 0 after a normal end, 1 when start-up failed or the offer of a
/// new database (firststart::offerNewDatabase()) was declined.
int runProgram(TApplication &app);

} // namespace tivelmar
