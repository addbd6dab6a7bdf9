// A recording provider standing in for "SQLOLEDB.1", for the paths of CRZAc that are
// checked by their statement texts: Oracle, which no server here answers, and the exact
// statements sent to SQL Server.
#pragma once

#include "ado/RecordingProvider.h"
#include "suite/SuiteComponents.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace testing_support {

class RecordedServer : public ::testing::Test
{
protected:
    void SetUp() override { suite::RegisterComponents(); }

    static ado::RowSet Rows(const QVector<ado::Column>& columns, const QVector<QVector<QVariant>>& rows = {})
    {
        return ado::RowSet{columns, rows};
    }

    static ado::Column Text(const QString& name, qint32 size = 255) { return ado::Column{name, ado::type::VarChar, size}; }

    static ado::ErrorRecord Refusal(qint32 nativeError, const QString& text)
    {
        return ado::ErrorRecord{qint32(0x80040E4Du), nativeError, u"42000"_s, u"Microsoft OLE DB Provider for SQL Server"_s,
                                text};
    }

    ado::RecordingProvider server{u"SQLOLEDB.1"_s};
};

} // namespace testing_support
