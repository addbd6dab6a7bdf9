// Text streams over host files. A stream for reading decodes the whole file when it opens
// (the files the system reads are small lists, scripts and description files); a stream
// for writing encodes each piece as it comes, so that a file closed early keeps what was
// written.
#include "winfs/TextStream.h"

#include "winfs/Errors.h"

#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace winfs {

namespace {

const QByteArray Utf16Bom("\xFF\xFE", 2);
const QByteArray Utf8Bom("\xEF\xBB\xBF", 3);

// Decodes a file's bytes; the byte-order mark of its encoding is dropped, once.
QString Decode(QByteArray bytes, bool unicode)
{
    const QByteArray& bom = unicode ? Utf16Bom : Utf8Bom;
    if (bytes.startsWith(bom))
        bytes.remove(0, bom.size());
    QStringDecoder decoder(unicode ? QStringDecoder::Utf16LE : QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

// The first two bytes of a file, to tell a Unicode file by its byte-order mark.
QByteArray Head(const QString& hostPath)
{
    QFile file(hostPath);
    return file.open(QIODevice::ReadOnly) ? file.read(2) : QByteArray();
}

} // namespace

TextStream::TextStream(const QString& hostPath, const QString& windowsPath, IOMode mode, Tristate format)
    : m_windowsPath(windowsPath), m_mode(mode), m_file(hostPath)
{
    if (mode == ForWriting)
        m_unicode = format == TristateTrue;
    else
        m_unicode = format == TristateTrue || (format == TristateUseDefault && Head(hostPath) == Utf16Bom);

    QIODevice::OpenMode openMode = QIODevice::ReadOnly;
    if (mode == ForWriting)
        openMode = QIODevice::WriteOnly | QIODevice::Truncate;
    else if (mode == ForAppending)
        openMode = QIODevice::WriteOnly | QIODevice::Append;
    if (!m_file.open(openMode))
        RaiseFor(vb::err::PermissionDenied, windowsPath);
    m_open = true;
    if (mode == ForReading) {
        m_text = Decode(m_file.readAll(), m_unicode);
        return;
    }
    if (m_unicode && m_file.size() == 0)
        m_file.write(Utf16Bom);
}

TextStream::~TextStream()
{
    Close();
}

void TextStream::RequireReading() const
{
    if (!m_open || m_mode != ForReading)
        RaiseFor(vb::err::BadFileMode, m_windowsPath);
}

void TextStream::RequireWriting() const
{
    if (!m_open || m_mode == ForReading)
        RaiseFor(vb::err::BadFileMode, m_windowsPath);
}

bool TextStream::AtEndOfStream() const
{
    RequireReading();
    return m_position >= m_text.size();
}

QString TextStream::Take(qsizetype end)
{
    const QString piece = m_text.mid(m_position, end - m_position);
    m_line += int(piece.count(u'\n'));
    m_position = end;
    return piece;
}

QString TextStream::ReadLine()
{
    if (AtEndOfStream())
        RaiseFor(vb::err::InputPastEnd, m_windowsPath);
    const qsizetype newline = m_text.indexOf(u'\n', m_position);
    QString line = Take(newline < 0 ? m_text.size() : newline + 1);
    if (line.endsWith(u'\n'))
        line.chop(1);
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

void TextStream::SkipLine()
{
    ReadLine();
}

QString TextStream::ReadAll()
{
    if (AtEndOfStream())
        RaiseFor(vb::err::InputPastEnd, m_windowsPath);
    return Take(m_text.size());
}

QString TextStream::Read(int characters)
{
    if (characters < 0)
        RaiseFor(vb::err::InvalidCall, m_windowsPath);
    if (AtEndOfStream())
        RaiseFor(vb::err::InputPastEnd, m_windowsPath);
    return Take(std::min(m_text.size(), m_position + characters));
}

void TextStream::Write(const QString& text)
{
    RequireWriting();
    QByteArray bytes;
    if (m_unicode) {
        QStringEncoder toUtf16(QStringEncoder::Utf16LE);
        bytes = toUtf16(text);
    } else {
        bytes = text.toUtf8();
    }
    if (m_file.write(bytes) != bytes.size())
        RaiseFor(vb::err::DiskFull, m_windowsPath);
    m_line += int(text.count(u'\n'));
}

void TextStream::WriteLine(const QString& text)
{
    Write(text + u"\r\n");
}

void TextStream::WriteBlankLines(int lines)
{
    if (lines < 0)
        RaiseFor(vb::err::InvalidCall, m_windowsPath);
    Write(u"\r\n"_s.repeated(lines));
}

void TextStream::Close()
{
    if (m_open)
        m_file.close();
    m_open = false;
    m_text.clear();
}

} // namespace winfs
