/*
 * Stores an error's text and raises cursor errors, putting the component's name before the text
 * when there is one.
 */
#include "core/errors.h"

namespace tivelmar {

Exception::Exception(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
    , m_address(__builtin_return_address(0))
{}

void databaseError(const QString &text, const QString &componentName)
{
    if (componentName.isEmpty())
        throw EDatabaseError(text);
    throw EDatabaseError(componentName + QStringLiteral(": ") + text);
}

} // namespace tivelmar
