#pragma once

#include <QSettings>
#include <QTemporaryDir>

namespace tivelmar::test {

/// The user's settings of the test program's own (where the program keeps tivelmar.conf), in a
/// folder that goes with the fixture: never the account's.
class OwnSettings {
public:
    /// Points QSettings' user scope at the folder; from initTestCase, before anything reads them.
    void use() const { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path()); }
    /// Forgets what the program wrote there, so that the next test starts without it.
    static void clear() { QSettings(QStringLiteral("tivelmar"), QStringLiteral("tivelmar")).clear(); }

private:
    QTemporaryDir m_folder;
};

} // namespace tivelmar::test
