// Helpers of the ADO tests: the shared error-number helper and a row-set builder.
#pragma once

#include "ado/ado.h"
#include "ado/RecordingProvider.h"
#include "support/ErrorNumber.h"

namespace adotest {

using testing_support::ErrorNumberOf;

inline ado::RowSet Rows(QVector<ado::Column> columns, QVector<QVector<QVariant>> rows)
{
    return ado::RowSet{std::move(columns), std::move(rows)};
}

} // namespace adotest
