#pragma once

#include <QString>
#include <exception>

namespace tivelmar {

/// Base of every error the program raises. Carries the message shown to the user and the
/// class name shown by the start-up failure box. Handlers never catch these: the application's
/// error box shows them (see TApplication::guard).
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }
    /// The class name, as the start-up failure box names it ("EDBEngineError").
    virtual const char *className() const noexcept { return "Exception"; }
    /// Where the error was raised, for the start-up failure box.
    const void *address() const noexcept { return m_address; }

private:
    QString m_message;
    QByteArray m_utf8;
    const void *m_address;
};

#define TIVELMAR_EXCEPTION(Name, Base)                                                                       \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
        const char *className() const noexcept override { return #Name; }                                    \
    };

/// A record cursor's own error; the message starts with the cursor's name, a colon and a blank.
TIVELMAR_EXCEPTION(EDatabaseError, Exception)
/// An error reported by the table engine (folder, file, lock, index, SQLite).
TIVELMAR_EXCEPTION(EDBEngineError, EDatabaseError)
/// A text that its field kind cannot read.
TIVELMAR_EXCEPTION(EConvertError, Exception)
/// A window definition that cannot be loaded (malformed, unknown class, property, handler or component).
TIVELMAR_EXCEPTION(EReadError, Exception)
/// An operation that the window toolkit refuses (focus on a hidden control, and the like).
TIVELMAR_EXCEPTION(EInvalidOperation, Exception)
/// The platform refused a resource (a timer).
TIVELMAR_EXCEPTION(EOutOfResources, Exception)

#undef TIVELMAR_EXCEPTION

/// Raises the cursor error "<component>: <text>".
[[noreturn]] void databaseError(const QString &text, const QString &componentName = {});

} // namespace tivelmar
