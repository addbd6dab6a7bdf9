// Connection strings read and written by ADO's rules: "key=value" entries separated by ";",
// keys without regard to case and trimmed ("==" stands for an "=" inside a key), a value
// either bare (trimmed) or quoted with " or ' (the quote doubled inside), the last of
// duplicate keys winning. Builders quote a value that holds ";" or a quote so that a
// password such as a;b'c reaches the provider unchanged.
#pragma once

#include <QMap>
#include <QString>

namespace ado {

// The entries of a connection string, keys lower-cased. A malformed string (an entry
// without "=", an empty key, an unclosed quote, text after a closing quote) fails with the
// OLE DB error "Format of the initialization string is not valid." (0x80040E73).
QMap<QString, QString> ParseConnectionString(const QString& connectionString);

// The value as it must be written after "key=" so that parsing gives it back unchanged.
QString QuoteConnectionValue(const QString& value);

} // namespace ado
