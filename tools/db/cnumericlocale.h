#pragma once

#include <locale.h>

namespace tivelmar::dbtool {

/// While it lives, the C library writes and reads numbers on this thread in the C locale (a point
/// before the fraction) whatever the desk's locale: for a library that formats numbers into a file
/// format with printf (libxlsxwriter), where a Brazilian desk's decimal comma would break the file.
class CNumericLocale {
public:
    CNumericLocale()
        : m_c(newlocale(LC_NUMERIC_MASK, "C", duplocale(LC_GLOBAL_LOCALE)))
        , m_previous(m_c ? uselocale(m_c) : nullptr)
    {}
    ~CNumericLocale()
    {
        if (!m_c)
            return;
        uselocale(m_previous);
        freelocale(m_c);
    }
    CNumericLocale(const CNumericLocale &) = delete;
    CNumericLocale &operator=(const CNumericLocale &) = delete;

private:
    locale_t m_c;
    locale_t m_previous;
};

} // namespace tivelmar::dbtool
