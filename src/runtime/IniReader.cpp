// Profile-file parsing: one pass over the decoded lines into a map of sections.
#include "runtime/IniReader.h"

#include "vb/Error.h"
#include "winfs/Paths.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// The file's text: UTF-16 little-endian after its byte-order mark, else UTF-8 (the "ANSI"
// code page) with an optional byte-order mark of its own.
QString DecodeProfile(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder fromUtf16(QStringDecoder::Utf16LE);
        return fromUtf16(bytes.mid(2));
    }
    return QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
}

} // namespace

bool IniReader::Load(const QString& filePath)
{
    m_sections.clear();
    QString hostPath;
    try {
        hostPath = winfs::ToHostPath(filePath);
    } catch (const vb::Error&) {
        return false; // a path outside every drive is a file that is not there
    }
    QFile file(hostPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;

    std::map<QString, QString>* section = nullptr;
    const QStringList lines = DecodeProfile(file.readAll()).split(u'\n');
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
