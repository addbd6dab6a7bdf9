// A connection's Errors collection: the records of the provider's last failure, kept for
// code that walks them (Number, Source, Description, NativeError, SQLState) after the
// run-time error was raised. The connection clears it when an operation that can fail
// starts.
#pragma once

#include "ado/Provider.h"

#include <QList>

namespace ado {

class Error
{
public:
    explicit Error(ErrorRecord record) : m_record(std::move(record)) {}
    qint32 Number() const { return m_record.number; }
    qint32 NativeError() const { return m_record.nativeError; }
    const QString& SQLState() const { return m_record.sqlState; }
    const QString& Source() const { return m_record.source; }
    const QString& Description() const { return m_record.description; }

private:
    ErrorRecord m_record;
};

class Errors
{
public:
    int Count() const { return int(m_items.size()); }
    // 0-based; an index outside the collection raises 3265.
    const Error& Item(int index) const;
    void Clear() { m_items.clear(); }
    void Fill(const QList<ErrorRecord>& records);

private:
    QList<Error> m_items;
};

} // namespace ado
