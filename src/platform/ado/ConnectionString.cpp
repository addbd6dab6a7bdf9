// The connection-string reader and the value quoting of ConnectionString.h.
#include "ado/ConnectionString.h"

#include "vb/Error.h"

using namespace Qt::StringLiterals;

namespace ado {
namespace {

[[noreturn]] void RaiseBadFormat()
{
    // One fixed error is raised for every malformed string, independent of ADO's HResult scheme.
    throw vb::Error(qint32(0x80040E73u), u"Microsoft OLE DB Service Components"_s,
                    u"Format of the initialization string is not valid."_s);
}

bool IsQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

class Reader
{
public:
    explicit Reader(const QString& text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }

    void skipSpaces()
    {
        while (!atEnd() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    // Skips separators and spaces before an entry; false when nothing is left.
    bool nextEntry()
    {
        // Leading separators and empty entries, as in ";;Provider=x", are skipped.
        while (!atEnd() && (m_text.at(m_pos).isSpace() || m_text.at(m_pos) == u';'))
            ++m_pos;
        return !atEnd();
    }

    // The key up to its "=", which is consumed; "==" is a literal "=".
    QString key()
    {
        QString key;
        while (true) {
            // A key that reaches ';' or the end without an '=' is malformed; "Provider;" raises.
            if (atEnd() || m_text.at(m_pos) == u';')
                RaiseBadFormat();
            const QChar c = m_text.at(m_pos++);
            if (c != u'=') {
                key += c;
            } else if (!atEnd() && m_text.at(m_pos) == u'=') {
                key += c;
                ++m_pos;
            } else {
                break;
            }
        }
        key = key.trimmed();
        if (key.isEmpty())
            RaiseBadFormat();
        // Keys are trimmed and lowercased, so "User ID" and " user id " are the same key.
        // ParseConnectionString's later insert replaces the earlier one.
        return key.toLower();
    }

    QString value()
    {
        skipSpaces();
        // A value that starts with either quote is read as quoted. Otherwise it runs to the next
        // ';' and is trimmed, so a bare value cannot hold ';'.
        if (!atEnd() && IsQuote(m_text.at(m_pos)))
            return quotedValue();
        const qsizetype end = m_text.indexOf(u';', m_pos);
        // The last entry, with no ';' after it, runs to the end of the string.
        const qsizetype stop = end < 0 ? m_text.size() : end;
        const QString bare = m_text.mid(m_pos, stop - m_pos).trimmed();
        m_pos = stop;
        return bare;
    }

private:
    QString quotedValue()
    {
        const QChar quote = m_text.at(m_pos++);
        QString value;
        while (true) {
            if (atEnd())
                RaiseBadFormat();
            const QChar c = m_text.at(m_pos++);
            if (c != quote) {
                value += c;
            } else if (!atEnd() && m_text.at(m_pos) == quote) {
                value += c;
                ++m_pos;
            } else {
                break;
            }
        }
        skipSpaces();
        // After the closing quote only spaces may come before ';' or the end; "'a' b" raises.
        if (!atEnd() && m_text.at(m_pos) != u';')
            RaiseBadFormat();
        return value;
    }

    // Holds a reference, so the Reader must not outlive the string it reads; here it lives only
    // inside ParseConnectionString.
    const QString& m_text;
    qsizetype m_pos = 0;
};

} // namespace

QMap<QString, QString> ParseConnectionString(const QString& connectionString)
{
    QMap<QString, QString> entries;
    Reader reader(connectionString);
    while (reader.nextEntry()) {
        const QString key = reader.key();
        // The key is read before the value. A repeated key keeps the last value, since
        // QMap::insert replaces.
        entries.insert(key, reader.value());
    }
    return entries;
}

QString QuoteConnectionValue(const QString& value)
{
    // Quotes are needed for ';', either quote character, or leading or trailing whitespace, which
    // a bare value would lose to trimming.
    const bool needsQuotes =
        value.contains(u';') || value.contains(u'"') || value.contains(u'\'') || value.trimmed().size() != value.size();
    if (!needsQuotes)
        return value;
    // A value with '"' but no '\'' is wrapped in single quotes, and nothing inside needs doubling.
    if (value.contains(u'"') && !value.contains(u'\''))
        return u'\'' + value + u'\'';
    // Otherwise double quotes are used and each '"' inside is doubled: a;b becomes "a;b", and it's
    // "x" becomes "it's ""x""". quotedValue reads these back unchanged.
    return u'"' + QString(value).replace(u"\""_s, u"\"\""_s) + u'"';
}

QString SqlOleDbConnectString(const QString& loginPart, const QList<std::pair<QString, QString>>& entries)
{
    // The provider entry comes first. The login part supplies its own leading ';'.
    QString text = u"Provider=SQLOLEDB.1"_s + loginPart;
    for (const auto& [key, value] : entries)
        text += u';' + key + u'=' + QuoteConnectionValue(value);
    return text;
}

QString SqlOleDbLoginPart(bool integrated, const QString& user, const QString& password)
{
    // Integrated security ignores user and password entirely.
    if (integrated)
        return u";Integrated Security=SSPI;Persist Security Info=False"_s;
    return u";User ID="_s + QuoteConnectionValue(user) + u";Password="_s + QuoteConnectionValue(password);
}

} // namespace ado
