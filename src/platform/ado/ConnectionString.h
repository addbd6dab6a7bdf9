// Connection strings read and written by ADO's rules: "key=value" entries separated by ";",
// keys without regard to case and trimmed ("==" stands for an "=" inside a key), a value
// either bare (trimmed) or quoted with " or ' (the quote doubled inside), the last of
// duplicate keys winning. Builders quote a value that holds ";" or a quote so that a
// password such as a;b'c reaches the provider unchanged.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <utility>

namespace ado {

// The entries of a connection string, keys lower-cased. A malformed string (an entry
// without "=", an empty key, an unclosed quote, text after a closing quote) fails with the
// OLE DB error "Format of the initialization string is not valid." (0x80040E73).
QMap<QString, QString> ParseConnectionString(const QString& connectionString);

// The value as it must be written after "key=" so that parsing gives it back unchanged.
QString QuoteConnectionValue(const QString& value);

// A connection string of the "SQLOLEDB.1" provider: "Provider=SQLOLEDB.1", the login part as
// it is (already built, such as ";User ID=…;Password=…"), then each entry as ";key=value"
// in the order given, its value quoted where it must be.
QString SqlOleDbConnectString(const QString& loginPart, const QList<std::pair<QString, QString>>& entries);
// The login part of a SQL login (";User ID=…;Password=…"), or of integrated security when
// integrated is set (";Integrated Security=SSPI;Persist Security Info=False").
QString SqlOleDbLoginPart(bool integrated, const QString& user, const QString& password);

} // namespace ado
