#pragma once

#include "core/errors.h"

namespace tivelmar {

/// A report that cannot be read or run: a malformed project file (the message names the file and
/// the place), a missing data connection or field, an output that cannot be written.
class EReportError : public Exception {
public:
    using Exception::Exception;
    const char *className() const noexcept override { return "EReportError"; }
};

} // namespace tivelmar
