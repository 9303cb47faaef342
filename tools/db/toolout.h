#pragma once

#include <QIODevice>
#include <QString>

namespace tivelmar::dbtool {

/// Writes one line of the tool's output (the text and a line break) as UTF-8.
inline void writeLine(QIODevice &device, const QString &text)
{
    device.write((text + u'\n').toUtf8());
}

} // namespace tivelmar::dbtool
