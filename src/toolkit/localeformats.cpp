#include "toolkit/localeformats.h"

namespace tivelmar {

QString longTimeFormat(const QLocale &locale)
{
    // Drop the time-zone letters (t), outside quoted text, with the blanks around them.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    return result.simplified();
}

QString formatLongTime(const QTime &time, const QLocale &locale)
{
    return locale.toString(time, longTimeFormat(locale));
}

} // namespace tivelmar
