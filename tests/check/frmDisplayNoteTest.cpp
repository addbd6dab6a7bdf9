// The note viewer: the shown text's indentation and red spans (as runs, and as the colours
// the window's document carries), its captions, saving the shown text, and closing.
#include "check/frmDisplayNote.h"

#include "frmDisplayViewerTest.h"
#include "support/LanguageFixture.h"
#include "support/MsgBoxRecorder.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

// Runs read as "text" and [red text] in failures.
void PrintTo(const frmDisplayNote::Run& run, std::ostream* os)
{
    *os << (run.red ? "[" : "\"") << run.text.toStdString() << (run.red ? "]" : "\"");
}

namespace {

using Runs = std::vector<frmDisplayNote::Run>;

class frmDisplayNoteTest : public ::testing::Test
{
protected:
    void SetUp() override { UseLanguage(u"chs"_s); }

    std::unique_ptr<frmDisplayNote> Open(const QString& note)
    {
        auto window = std::make_unique<frmDisplayNote>();
        window->setsNote(note);
        window->setsCaption(u"凭证不平衡"_s);
        window->show();
        return window;
    }

    QTemporaryDir m_dir;
};

// The document's text as runs of one colour, red or not.
Runs DocumentRuns(QWidget* window)
{
    Runs runs;
    const QTextDocument* document = window->findChild<QTextEdit*>(u"TxtNote"_s)->document();
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        if (block != document->firstBlock())
            runs.push_back({u"\r\n"_s, false});
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const bool red = fragment.fragment().charFormat().foreground().color() == QColor(255, 0, 0);
            runs.push_back({fragment.fragment().text(), red});
        }
    }
    // Neighbouring runs of one colour read as one.
    Runs merged;
    for (const auto& run : runs) {
        if (!merged.empty() && merged.back().red == run.red)
            merged.back().text += run.text;
        else
            merged.push_back(run);
    }
    return merged;
}

} // namespace

TEST(frmDisplayNoteRuns, IndentsEveryLineAndShowsMarkedSpansInRedWithoutTheirMarks)
{
    const std::pair<QString, Runs> cases[] = {
        {u"a@*b*@c"_s, {{u"    a"_s, false}, {u"b"_s, true}, {u"c"_s, false}}},
        {u"  x@*1*@y@*22*@z  "_s, {{u"    x"_s, false}, {u"1"_s, true}, {u"y"_s, false}, {u"22"_s, true}, {u"z"_s, false}}},
        {u"@*a\r\nb*@\r\nc@*d*@"_s, {{u"    "_s, false}, {u"a\r\n    b"_s, true}, {u"\r\n    c"_s, false}, {u"d"_s, true}}},
        // An empty span colours nothing; marks that share a character do not eat a shown one.
        {u"a@**@b"_s, {{u"    ab"_s, false}}},
        {u"a@*@*x*@"_s, {{u"    a"_s, false}, {u"@*x"_s, true}}},
        // An opening mark without a closing one stays, with the rest of the text.
        {u"a@*b*@c@*d"_s, {{u"    a"_s, false}, {u"b"_s, true}, {u"c@*d"_s, false}}},
        {u"   "_s, {{u"    "_s, false}}},
        {u"one\r\ntwo"_s, {{u"    one\r\n    two"_s, false}}},
    };
    for (const auto& [note, runs] : cases)
        EXPECT_EQ(frmDisplayNote::ShownRuns(note), runs) << note.toStdString();
}

TEST_F(frmDisplayNoteTest, ShowsTheNoteUnderTheCallersCaption)
{
    const auto window = Open(u"科目@*1001*@借贷不平\r\n请检查"_s);
    EXPECT_EQ(window->windowTitle(), u"凭证不平衡"_s);
    EXPECT_EQ(window->findChild<QLabel*>(u"Panel1"_s)->text(), u"就绪"_s);
    EXPECT_EQ(DocumentRuns(window.get()),
              (Runs{{u"    科目"_s, false}, {u"1001"_s, true}, {u"借贷不平\r\n    请检查"_s, false}}));
    const QTextCursor caret = window->findChild<QTextEdit*>(u"TxtNote"_s)->textCursor();
    EXPECT_EQ(caret.position(), 0);
    EXPECT_FALSE(caret.hasSelection());
    // A screen reader names the text by the caption.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->findChild<QTextEdit*>(u"TxtNote"_s))->text(QAccessible::Name),
              u"凭证不平衡"_s);
    EXPECT_EQ(ToolbarButtons(window.get()).value(1), u"save:保存:保存SQL文件（CTRL+S）"_s);
}

TEST_F(frmDisplayNoteTest, SavesTheShownTextWithoutMarks)
{
    MsgBoxRecorder boxes;
    const auto window = Open(u"a@*b*@c\r\nd"_s);
    const SaveDialogSeen seen = SaveAs(window.get(), QDir(m_dir.path()).filePath(u"note"_s));
    EXPECT_EQ(seen.title, u"保存Txt文件"_s);
    EXPECT_EQ(seen.nameFilters, QStringList{u"Txt文本 (*.Txt)"_s});
    EXPECT_EQ(FileBytes(QDir(m_dir.path()).filePath(u"note.Txt"_s)), QByteArray("    abc\r\n    d\r\n"));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(frmDisplayNoteTest, AFailedSaveShowsTheStopBox)
{
    MsgBoxRecorder boxes;
    const auto window = Open(u"a"_s);
    SaveAs(window.get(), QDir(m_dir.path()).filePath(u"missing/x.Txt"_s));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(u"保存文件失败，原因:"_s));
    EXPECT_EQ(boxes.boxes()[0].call.buttons, vb::mb::Critical);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(frmDisplayNoteTest, ExitEndsTheModalShowing)
{
    frmDisplayNote window;
    window.setsNote(u"检查项目@*余额不平*@，请先修复后再结转。\r\n第二行说明"_s);
    window.setsCaption(u"说明"_s);
    QTimer::singleShot(0, &window, [&window] {
        window.grab().save(QDir::temp().filePath(u"frmDisplayNote.png"_s));
        ClickButton(&window, u"close"_s);
    });
    window.exec();
    EXPECT_FALSE(window.isVisible());
}

// The viewer grabbed in each language for a person to look at ($MIROVANE_SHOTS, else a
// folder in the temporary folder): its own texts in the language, the text named by the
// caller's caption for a screen reader.
TEST_F(frmDisplayNoteTest, IsGrabbedInEachLanguageAndItsTextNamedByTheCaption)
{
    const QString folder = qEnvironmentVariable("MIROVANE_SHOTS", QDir::temp().filePath(u"mirovane-shots"_s)) + u"/check"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::tuple<QString, QString, QString> cases[] = {
        {u"chs"_s, u"修复说明"_s, u"就绪"_s}, {u"cht"_s, u"修復說明"_s, u"就緒"_s}, {u"en"_s, u"Repair note"_s, u"Ready"_s}};
    for (const auto& [language, caption, ready] : cases) {
        UseLanguage(language);
        frmDisplayNote window;
        window.setsNote(u"@*T_Voucher*@ 1200.00 / 1100.00\r\n2"_s);
        window.setsCaption(caption);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(window.grab().save(folder + u"/note-viewer-"_s + language + u".png"_s)) << language.toStdString();
        EXPECT_EQ(window.windowTitle(), caption);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(window.findChild<QTextEdit*>(u"TxtNote"_s))->text(QAccessible::Name), caption);
        QStringList shown;
        for (QLabel* label : window.findChildren<QLabel*>())
            shown << label->text();
        EXPECT_TRUE(shown.contains(ready)) << shown.join(u'|').toStdString();
    }
}
