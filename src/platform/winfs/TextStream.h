// The scripting text stream: a text file opened for reading, writing or appending, in the
// "ANSI" code page (UTF-8 here) or as Unicode (UTF-16 little-endian with a byte-order mark).
// Lines are written ended by CR LF; ReadLine accepts CR LF and LF.
#pragma once

#include <QFile>
#include <QString>
#include <memory>

namespace winfs {

// OpenTextFile's modes and formats, with VB's values.
enum IOMode { ForReading = 1, ForWriting = 2, ForAppending = 8 };
enum Tristate { TristateFalse = 0, TristateTrue = -1, TristateUseDefault = -2 };

class TextStream
{
public:
    // Opens an existing or new host file; the FileSystemObject checks the path beforehand.
    // Reading with TristateUseDefault (and appending to a file that already has one) follows
    // the byte-order mark; writing with it gives "ANSI".
    TextStream(const QString& hostPath, const QString& windowsPath, IOMode mode, Tristate format);
    ~TextStream();
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;

    QString ReadLine();
    QString ReadAll();
    QString Read(int characters);
    void SkipLine();
    bool AtEndOfStream() const;
    // The number of the line the stream stands on, from 1.
    int Line() const { return m_line; }

    void Write(const QString& text);
    void WriteLine(const QString& text = QString());
    void WriteBlankLines(int lines);

    void Close();

private:
    void RequireReading() const;
    void RequireWriting() const;
    // The characters from the current position to `end`, counting the lines they hold.
    QString Take(qsizetype end);

    QString m_windowsPath;
    IOMode m_mode;
    bool m_unicode = false;
    QFile m_file;
    bool m_open = false;
    QString m_text; // the whole file, when reading
    qsizetype m_position = 0;
    int m_line = 1;
};

} // namespace winfs
