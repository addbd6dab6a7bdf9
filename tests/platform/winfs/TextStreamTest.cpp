// Text streams: the bytes written in "ANSI" and Unicode, reading them back in each format,
// line handling and the errors at the end of a file.
#include "vb/Error.h"
#include "winfs/FileSystemObject.h"
#include "winfs/Paths.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The temporary folder is not mapped to a letter; WindowsPath gives the spelling that
// ToWindowsPath makes for it.
class TextStreamTest : public ::testing::Test
{
protected:
    QString WindowsPath(const QString& name) const { return winfs::ToWindowsPath(dir.path() + u'/' + name); }
    QByteArray Bytes(const QString& name) const
    {
        QFile f(dir.path() + u'/' + name);
        // A missing file reads as no bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void SetBytes(const QString& name, const QByteArray& bytes) const
    {
        QFile f(dir.path() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
    winfs::FileSystemObject fso;
};

} // namespace

TEST_F(TextStreamTest, WritesUnicodeWithByteOrderMarkAndCrLf)
{
    // The arguments are overwrite and Unicode.
    auto out = fso.CreateTextFile(WindowsPath(u"a.dbb"_s), true, true);
    out->WriteLine(u"账套名称:A"_s);
    out->Write(u"x"_s);
    out->Close();
    // There are 20 bytes: FF FE, then 9 UTF-16LE units (six for the first line, CR and LF, and x)
    // at two bytes each, with no line end after the final Write.
    const QByteArray expected("\xFF\xFE\x26\x8D\x57\x59\x0D\x54\xF0\x79\x3A\x00\x41\x00\x0D\x00\x0A\x00\x78\x00", 20);
    EXPECT_EQ(Bytes(u"a.dbb"_s).toHex(' '), expected.toHex(' '));

    // With TristateUseDefault the byte-order mark is detected, so reading matches the explicit
    // Unicode format.
    for (const int format : {winfs::TristateTrue, winfs::TristateUseDefault}) {
        auto in = fso.OpenTextFile(WindowsPath(u"a.dbb"_s), winfs::ForReading, false, format);
        EXPECT_EQ(in->ReadLine(), u"账套名称:A"_s);
        // Line is one-based and points at the line to be read next.
        EXPECT_EQ(in->Line(), 2);
        EXPECT_EQ(in->ReadLine(), u"x"_s);
        EXPECT_TRUE(in->AtEndOfStream());
    }
}

TEST_F(TextStreamTest, WritesAnsiAsUtf8AndReadsLfOrCrLfLines)
{
    // The create flag is set and no format is given, so the stream is "ANSI", which these streams
    // write as UTF-8.
    auto out = fso.OpenTextFile(WindowsPath(u"path.lst"_s), winfs::ForWriting, true);
    out->WriteLine(u"D:\\备份"_s);
    // Two blank lines add two more CR LF pairs after the line's own.
    out->WriteBlankLines(2);
    out->Close();
    EXPECT_EQ(Bytes(u"path.lst"_s), u"D:\\备份\r\n\r\n\r\n"_s.toUtf8());

    SetBytes(u"mixed.txt"_s, "one\r\ntwo\nthree");
    auto in = fso.OpenTextFile(WindowsPath(u"mixed.txt"_s), winfs::ForReading, false, winfs::TristateUseDefault);
    EXPECT_EQ(in->ReadLine(), u"one"_s);
    // Read(2) continues from where ReadLine stopped.
    EXPECT_EQ(in->Read(2), u"tw"_s);
    // ReadAll hands back the rest with its LF unchanged, not turned into CR LF.
    EXPECT_EQ(in->ReadAll(), u"o\nthree"_s);
    // The line count also advances over the line end that ReadAll passes.
    EXPECT_EQ(in->Line(), 3);
    try {
        in->ReadLine();
        ADD_FAILURE() << "read past the end";
    } catch (const vb::Error& e) {
        // VB error 62 is input past end of file.
        EXPECT_EQ(e.number(), 62);
    }
}

TEST_F(TextStreamTest, AppendingKeepsTheFilesEncoding)
{
    // The stream is never closed explicitly; the test expects its bytes on disk once the temporary
    // stream is gone.
    fso.CreateTextFile(WindowsPath(u"u.txt"_s), true, true)->WriteLine(u"a"_s);
    // Appending with the default format to a Unicode file keeps UTF-16 and writes no second
    // byte-order mark.
    fso.OpenTextFile(WindowsPath(u"u.txt"_s), winfs::ForAppending, false, winfs::TristateUseDefault)->WriteLine(u"b"_s);
    EXPECT_EQ(Bytes(u"u.txt"_s), QByteArray("\xFF\xFE"
                                            "a\0\r\0\n\0b\0\r\0\n\0",
                                            14));

    // Appending Unicode to a new file starts it with the byte-order mark, once.
    fso.OpenTextFile(WindowsPath(u"n.txt"_s), winfs::ForAppending, true, winfs::TristateTrue)->Write(u"c"_s);
    // The 4 bytes are the mark FF FE and the single UTF-16LE unit for c.
    EXPECT_EQ(Bytes(u"n.txt"_s), QByteArray("\xFF\xFE"
                                            "c\0",
                                            4));
}

TEST_F(TextStreamTest, EmptyFileHasNothingToRead)
{
    SetBytes(u"empty.txt"_s, "");
    auto in = fso.OpenTextFile(WindowsPath(u"empty.txt"_s));
    // An empty file is at its end at once.
    EXPECT_TRUE(in->AtEndOfStream());
    // ReadAll on an empty file raises rather than giving an empty string.
    EXPECT_THROW(in->ReadAll(), vb::Error);
    EXPECT_THROW(in->Write(u"x"_s), vb::Error); // a reading stream does not write
}
