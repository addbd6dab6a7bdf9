// Profile-file parsing: the file read as a text stream, then one pass over its lines into a
// map of sections.
#include "runtime/IniReader.h"

#include "vb/Error.h"
#include "winfs/FileSystemObject.h"

bool IniReader::Load(const QString& filePath)
{
    m_sections.clear();
    QString text;
    try {
        // The default format reads "ANSI" and follows a Unicode file's byte-order mark.
        auto stream = winfs::FileSystemObject().OpenTextFile(filePath, winfs::ForReading, false, winfs::TristateUseDefault);
        if (!stream->AtEndOfStream())
            text = stream->ReadAll();
    } catch (const vb::Error&) {
        return false; // missing, unreadable, or outside every drive: nothing to find
    }

    std::map<QString, QString>* section = nullptr;
    const QStringList lines = text.split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            section = close < 0 ? nullptr : &m_sections[line.mid(1, close - 1).trimmed().toLower()];
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (section && equals > 0)
            section->try_emplace(line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed());
    }
    return true;
}

QString IniReader::GetValue(const QString& section, const QString& key, const QString& defaultValue) const
{
    const auto s = m_sections.find(section.trimmed().toLower());
    if (s == m_sections.end())
        return defaultValue;
    const auto k = s->second.find(key.trimmed().toLower());
    return k == s->second.end() ? defaultValue : k->second;
}
