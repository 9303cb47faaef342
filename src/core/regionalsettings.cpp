/*
 * Chooses the locale for dates and numbers and makes it the default of QLocale objects constructed
 * afterwards.
 */
#include "core/regionalsettings.h"

namespace tivelmar {

QLocale regionalSettings(const QLocale &system)
{
    if (system.language() == QLocale::C)
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    return system;
}

void useRegionalSettings()
{
    QLocale::setDefault(regionalSettings(QLocale::system()));
}

} // namespace tivelmar
