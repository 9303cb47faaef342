#pragma once

#include "app/startup.h"
#include "toolkit/tapplication.h"

#include <QLocale>
#include <QTest>
#include <QWidget>
#include <memory>

namespace tivelmar::test {

/// What a window test's initTestCase does: the desk's locale (Brazilian Portuguese) and the
/// program's components, registered as the program's start registers them.
inline void prepareWindowTests()
{
    QLocale::setDefault(QLocale(QStringLiteral("pt_BR")));
    registerComponents(*TApplication::instance());
}

/// The program's windows made in windows, as its start makes them (the set held before goes
/// first).
inline void makeWindows(std::unique_ptr<WindowSet> &windows)
{
    windows = std::make_unique<WindowSet>();
    windows->create();
}

/// Shows the window and makes it the active one, as a person's opening of it does; true once it
/// is active (for QVERIFY in the test itself).
[[nodiscard]] inline bool showActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace tivelmar::test
