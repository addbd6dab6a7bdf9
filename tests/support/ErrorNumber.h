// The VB error number a statement raises, for tests that check which error a call gives.
#pragma once

#include "vb/Error.h"

#include <functional>

namespace testing_support {

// The number of the vb::Error the statement raises; 0 when it raises none.
inline qint32 ErrorNumberOf(const std::function<void()>& statement)
{
    try {
        statement();
    } catch (const vb::Error& e) {
        return e.number();
    }
    return 0;
}

} // namespace testing_support
