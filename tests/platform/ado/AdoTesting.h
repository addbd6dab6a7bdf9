// Helpers of the ADO tests: the number of the error a statement raises, and a small
// account-list row set.
#pragma once

#include "ado/ado.h"
#include "ado/RecordingProvider.h"

#include <functional>

namespace adotest {

// The number of the vb::Error that statement raises, 0 when it raises none.
inline qint32 ErrorNumber(const std::function<void()>& statement)
{
    try {
        statement();
    } catch (const vb::Error& e) {
        return e.number();
    }
    return 0;
}

inline ado::RowSet Rows(QVector<ado::Column> columns, QVector<QVector<QVariant>> rows)
{
    return ado::RowSet{std::move(columns), std::move(rows)};
}

} // namespace adotest
