#pragma once

#include "core/errors.h"

#include <QString>

namespace tivelmar::test {

/// The message of the program's error that f throws; empty when it throws none.
template <class F> QString failureOf(F &&f)
{
    try {
        f();
    } catch (const Exception &error) {
        return error.message();
    }
    return {};
}

} // namespace tivelmar::test
