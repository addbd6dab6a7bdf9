// The Errors collection of a connection.
#include "ado/Errors.h"

#include "ado/AdoError.h"

namespace ado {

const Error& Errors::Item(int index) const
{
    if (index < 0 || index >= m_items.size())
        Raise(err::ItemNotFound, progid::Connection());
    return m_items.at(index);
}

void Errors::Fill(const QList<ErrorRecord>& records)
{
    // Fill clears before appending, so the collection holds only the given records and never keeps
    // those of an earlier failure; an empty list leaves it empty.
    m_items.clear();
    for (const ErrorRecord& record : records)
        m_items.append(Error(record));
}

} // namespace ado
