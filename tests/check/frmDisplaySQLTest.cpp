// The SQL viewer driven as a user would: what it shows, how it highlights, saving (new file,
// added extension, overwrite question, cancel, failure) and closing; and the operations no
// control reaches: the select-all, running the text on the embedded server (question,
// outcome, disabled buttons) and the blanking of "go" lines that run needs.
#include "check/frmDisplaySQL.h"

#include "frmDisplayViewerTest.h"
#include "support/EmbeddedServer.h"
#include "support/LanguageFixture.h"
#include "support/MsgBoxRecorder.h"
#include "ui/CodeEditor.h"
#include "ui/MsgBox.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Compared by equality against both the status label and LabNote when ShowSqlModal is true, so the
// window's wording and this string must match character for character.
const QString TemplateNote = u"对SQL模版,请更改相关参数后将SQL拷贝到[查询分析器]中执行，执行后请回到向导界面[重新检查]"_s;
// One text covers several checks: CRLF breaks (read back as \n), an ASCII ? and a full-width ？
// that must both turn red, and a trailing go line.
const QString Sql = u"SELECT a FROM t\r\nWHERE b = ? and c = ？\r\ngo"_s;

class frmDisplaySQLTest : public ::testing::Test
{
protected:
    // Each test starts in chs, so the Chinese captions asserted below are the ones shown; the
    // English and grab tests switch language after this.
    void SetUp() override { UseLanguage(u"chs"_s); }

    // A window as its caller opens it: parameters, then the text, then shown.
    std::unique_ptr<frmDisplaySQL> Open(std::shared_ptr<KeyDict> dctpara = std::make_shared<KeyDict>())
    {
        auto window = std::make_unique<frmDisplaySQL>();
        // Parameters go in before the text and before show(), as the caller does it; the default
        // empty KeyDict leaves the status at the ready text, as the nullopt case below shows.
        window->setDctpara(std::move(dctpara));
        // SetText takes CRLF text; Text() later returns the same content with \n breaks.
        window->SqlEdit()->SetText(Sql);
        window->show();
        return window;
    }

    // Every saved path lies inside the fixture's QTemporaryDir, which is removed with the fixture,
    // so files never carry over between tests.
    QString Saved(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    QTemporaryDir m_dir;
};

QString StatusText(QWidget* window)
{
    // Panel1 is the status line; when asked, it carries the same template note as LabNote.
    return window->findChild<QLabel*>(u"Panel1"_s)->text();
}

// The coloured runs of every line, as "text:#rrggbb".
QStringList ColouredRuns(const ui::CodeEditor* editor)
{
    QStringList runs;
    for (QTextBlock block = editor->document()->firstBlock(); block.isValid(); block = block.next()) {
        // Reads the ranges the highlighter laid on each block's layout, not the document's
        // character formats, so only highlighted spans appear and plain words like a or t yield no
        // entry.
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            runs << block.text().mid(range.start, range.length) + u':' + range.format.foreground().color().name();
    }
    return runs;
}

} // namespace

TEST_F(frmDisplaySQLTest, ShowsItsCaptionsAndTheTemplateNoteOnlyWhenAsked)
{
    const std::pair<std::optional<bool>, QString> cases[] = {
        {true, TemplateNote},
        {false, u"就绪"_s},
        {std::nullopt, u"就绪"_s},
    };
    // An explicit true shows the template note; false and a missing key both fall back to the
    // ready text.
    for (const auto& [showSqlModal, note] : cases) {
        auto dctpara = std::make_shared<KeyDict>();
        // The key is set only when the optional holds a value, so the nullopt case exercises the
        // missing-key path.
        if (showSqlModal)
            dctpara->SetItem(u"ShowSqlModal"_s, *showSqlModal);
        const auto window = Open(dctpara);
        EXPECT_EQ(window->windowTitle(), u"SQL模版"_s);
        EXPECT_EQ(StatusText(window.get()), note);
        EXPECT_EQ(window->findChild<QLabel*>(u"LabNote"_s)->text(), note);
    }
    const auto window = Open();
    // Separators appear as "|"; the helpers find save and close by key, not by position in this
    // list.
    EXPECT_EQ(ToolbarButtons(window.get()),
              (QStringList{u"|"_s, u"save:保存:保存SQL文件（CTRL+S）"_s, u"|"_s, u"exec:执行:执行SQL命令（CTRL+E）"_s,
                           u"stop:停止:停止"_s, u"|"_s, u"close:退出:退出"_s, u"copy:复制:复制"_s, u"paste:粘贴:粘贴"_s,
                           u"delete:删除:删除"_s, u"clear:清空:清空"_s}));
}

TEST_F(frmDisplaySQLTest, HighlightsKeywordsAndRedValueMarks)
{
    const auto window = Open();
    // The CRLF input comes back with \n breaks: the editor converted them on load.
    EXPECT_EQ(window->SqlEdit()->Text(), u"SELECT a FROM t\nWHERE b = ? and c = ？\ngo"_s);
    // Order follows blocks, then ranges: keywords are blue, including lowercase and, both question
    // marks are red, and go, the names and = get no colour.
    EXPECT_EQ(ColouredRuns(window->SqlEdit()), (QStringList{u"SELECT:#0000ff"_s, u"FROM:#0000ff"_s, u"WHERE:#0000ff"_s,
                                                            u"?:#ff0000"_s, u"and:#0000ff"_s, u"？:#ff0000"_s}));
}

TEST_F(frmDisplaySQLTest, ButtonsWithoutAnActionChangeNothing)
{
    MsgBoxRecorder boxes;
    const auto window = Open();
    // exec is among these: a click neither asks the run question nor runs anything; only a direct
    // ExecuteSql call, as in frmDisplaySQLRun, does.
    for (const QString& key : {u"exec"_s, u"stop"_s, u"copy"_s, u"paste"_s, u"delete"_s, u"clear"_s})
        ClickButton(window.get(), key);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->SqlEdit()->Text(), u"SELECT a FROM t\nWHERE b = ? and c = ？\ngo"_s);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(frmDisplaySQLTest, SavesTheTextWithTheSqlExtensionAdded)
{
    MsgBoxRecorder boxes;
    const auto window = Open();
    // The name is typed without an extension and the file lands as repair.sql, checked through its
    // bytes.
    const SaveDialogSeen seen = SaveAs(window.get(), Saved(u"repair"_s));

    EXPECT_EQ(seen.title, u"保存SQL文件"_s);
    EXPECT_EQ(seen.nameFilters, QStringList{u"SQL文本 (*.sql)"_s});
    // Saving turns \n back into CRLF, ends with one more CRLF and writes UTF-8, so the full-width
    // ？ survives.
    EXPECT_EQ(FileBytes(Saved(u"repair.sql"_s)), u"SELECT a FROM t\r\nWHERE b = ? and c = ？\r\ngo\r\n"_s.toUtf8());
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(frmDisplaySQLTest, AsksBeforeOverwritingAndKeepsTheFileOnNo)
{
    // No leaves the three bytes "old" in place; Yes replaces them with the shown text in its saved
    // form.
    const std::pair<int, QByteArray> cases[] = {
        {vb::result::No, "old"},
        {vb::result::Yes, u"SELECT a FROM t\r\nWHERE b = ? and c = ？\r\ngo\r\n"_s.toUtf8()},
    };
    for (const auto& [answer, content] : cases) {
        QFile old(Saved(u"old.sql"_s));
        // Truncate makes each round start from "old", whatever the round before wrote.
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old");
        old.close();

        MsgBoxRecorder boxes;
        // The queued answer is taken by the overwrite question, the only box either round expects.
        boxes.Queue(answer);
        const auto window = Open();
        SaveAs(window.get(), Saved(u"old.sql"_s));

        ASSERT_EQ(boxes.boxes().size(), 1u);
        // In chs the full path runs straight into the question with no space; the English text
        // starts with a space, as the language test shows.
        EXPECT_EQ(boxes.boxes()[0].text, Saved(u"old.sql"_s) + u"文件已存在，是否要覆盖？"_s);
        EXPECT_EQ(boxes.boxes()[0].windowTitle, u"青岚提示"_s);
        // The buttons argument is the sum of the vb flags, Yes/No plus the question icon.
        EXPECT_EQ(boxes.boxes()[0].call.buttons, vb::mb::YesNo + vb::mb::Question);
        EXPECT_EQ(FileBytes(Saved(u"old.sql"_s)), content);
    }
}

TEST_F(frmDisplaySQLTest, CancellingTheDialogWritesNothing)
{
    MsgBoxRecorder boxes;
    const auto window = Open();
    // An empty name makes AnswerSaveDialog reject, yet the dialog must have been shown and the
    // folder must stay empty.
    const SaveDialogSeen seen = SaveAs(window.get(), QString());
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(frmDisplaySQLTest, AFailedSaveShowsTheStopBoxAndKeepsTheText)
{
    MsgBoxRecorder boxes;
    const auto window = Open();
    // The parent folders do not exist, so the write fails after the dialog accepts.
    SaveAs(window.get(), Saved(u"missing/folder/x.sql"_s));

    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(u"保存文件失败，原因:"_s)) << boxes.boxes()[0].text.toStdString();
    // Something must follow the prefix: the box carries the failure's reason, not only the fixed
    // wording.
    EXPECT_GT(boxes.boxes()[0].text.size(), u"保存文件失败，原因:"_s.size());
    // Both what was asked for (Critical flag) and what was shown (critical icon) are checked.
    EXPECT_EQ(boxes.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.boxes()[0].call.buttons, vb::mb::Critical);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->SqlEdit()->Text(), u"SELECT a FROM t\nWHERE b = ? and c = ？\ngo"_s);
}

TEST_F(frmDisplaySQLTest, ExitEndsTheModalShowing)
{
    frmDisplaySQL window;
    window.SqlEdit()->SetText(Sql);
    // The timer fires inside exec()'s own event loop; if close did not end the modal showing, exec
    // would never return and the test would hang.
    QTimer::singleShot(0, &window, [&window] {
        window.grab().save(QDir::temp().filePath(u"frmDisplaySQL.png"_s));
        ClickButton(&window, u"close"_s);
    });
    window.exec();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(frmDisplaySQLTest, SpeaksTheUsersLanguage)
{
    // Switched after SetUp's chs and before Open, so the window is built in English.
    UseLanguage(u"en"_s);
    QFile old(Saved(u"old.sql"_s));
    // An empty existing old.sql is enough to raise the overwrite question.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    MsgBoxRecorder boxes;
    // No keeps the file; only the question's English wording matters here.
    boxes.Queue(vb::result::No);
    const auto window = Open();
    const SaveDialogSeen seen = SaveAs(window.get(), Saved(u"old.sql"_s));

    EXPECT_EQ(window->windowTitle(), u"SQL Template"_s);
    EXPECT_EQ(StatusText(window.get()), u"Ready"_s);
    EXPECT_EQ(ToolbarButtons(window.get()).value(1), u"save:Save:Save the SQL file (CTRL+S)"_s);
    EXPECT_EQ(seen.nameFilters, QStringList{u"SQL Text (*.sql)"_s});
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, Saved(u"old.sql"_s) + u" already exists. Do you want to replace it?"_s);
}

namespace {

// The viewer grabbed in each language for a person to look at ($MIROVANE_SHOTS, else a
// folder in the temporary folder), its editor named for a screen reader.
TEST_F(frmDisplaySQLTest, IsGrabbedAndItsEditorNamedInEachLanguage)
{
    // MIROVANE_SHOTS replaces the base folder; /check is appended either way.
    const QString folder = qEnvironmentVariable("MIROVANE_SHOTS", QDir::temp().filePath(u"mirovane-shots"_s)) + u"/check"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::pair<QString, QString> cases[] = {{u"chs"_s, u"SQL语句"_s}, {u"cht"_s, u"SQL語句"_s}, {u"en"_s, u"SQL statements"_s}};
    for (const auto& [language, name] : cases) {
        UseLanguage(language);
        const auto window = Open();
        // Waiting for exposure lets grab capture a painted window rather than a blank one.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(window->grab().save(folder + u"/sql-viewer-"_s + language + u".png"_s)) << language.toStdString();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(window->SqlEdit())->text(QAccessible::Name), name);
    }
}

TEST(frmDisplaySQLGoLines, BlanksOnlyAGoThatStandsAloneAfterALineBreak)
{
    // A go in any case, alone on a line that follows a break, becomes two spaces, keeping length
    // and line count: "a\r\ngo\r\nb" gives "a\r\n  \r\nb"; a go on the first line, indented,
    // before ;, inside a word or mid-line stays.
    const std::pair<QString, QString> cases[] = {
        {u"a\r\ngo\r\nb"_s, u"a\r\n  \r\nb"_s},
        {u"a\nGO\nb\nGo"_s, u"a\n  \nb\n  "_s},
        {u"a\r\ngo\r\ngo\r\n"_s, u"a\r\n  \r\n  \r\n"_s},
        {u"go\r\na"_s, u"go\r\na"_s},
        {u"a\r\n go\r\n"_s, u"a\r\n go\r\n"_s},
        {u"a\r\ngo;\r\n"_s, u"a\r\ngo;\r\n"_s},
        {u"a\r\ngoto b"_s, u"a\r\ngoto b"_s},
        {u"select 1 as go"_s, u"select 1 as go"_s},
    };
    for (const auto& [text, blanked] : cases)
        EXPECT_EQ(frmDisplaySQL::BlankGoLines(text), blanked) << text.toStdString();
}

TEST_F(frmDisplaySQLTest, CtrlAloneWithKeyCode65SelectsTheWholeText)
{
    const auto window = Open();
    // None of these selects: 65 without a modifier, 65 with Ctrl and Shift, 66 with Ctrl; only
    // Ctrl alone with 65 does.
    const std::pair<int, Qt::KeyboardModifiers> others[] = {
        {65, Qt::NoModifier}, {65, Qt::ControlModifier | Qt::ShiftModifier}, {66, Qt::ControlModifier}};
    for (const auto& [key, shift] : others) {
        window->SqlEdit_KeyDown(key, shift);
        EXPECT_FALSE(window->SqlEdit()->textCursor().hasSelection()) << key;
    }
    window->SqlEdit_KeyDown(65, Qt::ControlModifier);
    // selectedText turns each break into one U+2029, so equal sizes mean the whole text is
    // selected.
    EXPECT_EQ(window->SqlEdit()->textCursor().selectedText().size(), window->SqlEdit()->Text().size());
}

class frmDisplaySQLRun : public EmbeddedServer
{
protected:
    void SetUp() override
    {
        EmbeddedServer::SetUp();
        UseLanguage(u"chs"_s);
        // Created in master before each test so the sCnn strings naming Acc2026 connect.
        Connect(u"master"_s)->Execute(u"create database Acc2026"_s);
    }

    // A window on the set holding the text, run once the question is answered.
    std::unique_ptr<frmDisplaySQL> Run(const QString& text, int answer)
    {
        auto dctpara = std::make_shared<KeyDict>();
        // The connection string uses the fixture's Login and Password and points at Acc2026 on the
        // local server.
        dctpara->SetItem(u"sCnn"_s, QString(u"Provider=SQLOLEDB.1;User ID="_s + Login + u";Password=" + Password
                                            + u";Server=(local);database=Acc2026"));
        auto window = std::make_unique<frmDisplaySQL>();
        window->setDctpara(dctpara);
        window->SqlEdit()->SetText(text);
        window->show();
        // Queued before ExecuteSql so the run question finds its answer; boxes is a fixture
        // member, so boxes from several Run calls in one test pile up in order.
        boxes.Queue(answer);
        // Called directly; no toolbar control reaches ExecuteSql.
        window->ExecuteSql();
        return window;
    }

    static QStringList Enabled(QWidget* window)
    {
        QStringList keys;
        // Object names of enabled, non-separator actions, letting tests see which buttons a run
        // left enabled.
        for (QAction* action : window->findChild<QToolBar*>(u"tb"_s)->actions())
            if (!action->isSeparator() && action->isEnabled())
                keys << action->objectName();
        return keys;
    }

    QStringList Texts() const
    {
        QStringList texts;
        for (const ShownBox& box : boxes.boxes())
            texts << box.text;
        return texts;
    }

    MsgBoxRecorder boxes;
};

const QString Question = u"将执行下面文本框中所有SQL语句，是否继续？"_s;
// go and GO each stand alone after a break; once blanked they leave one batch, and sum(FID) of 3
// shows the create and both inserts ran.
const QString Script = u"create table t_Run (FID int)\r\ngo\r\ninsert into t_Run values (1)\r\nGO\r\n"
                       "insert into t_Run values (2)"_s;

TEST_F(frmDisplaySQLRun, RunsTheWholeScriptAsOneBatchOnYes)
{
    const auto window = Run(Script, vb::result::Yes);
    EXPECT_EQ(Texts(), (QStringList{Question, u"执行成功!"_s}));
    EXPECT_EQ(boxes.boxes()[0].call.buttons, vb::mb::YesNo + vb::mb::Question);
    EXPECT_EQ(Scalar(Connect(u"Acc2026"_s), u"select sum(FID) from t_Run"_s).toInt(), 3);
    // After a successful run, exec and close are absent from the enabled list.
    EXPECT_EQ(Enabled(window.get()), (QStringList{u"save"_s, u"stop"_s, u"copy"_s, u"paste"_s, u"delete"_s, u"clear"_s}));
}

TEST_F(frmDisplaySQLRun, NoRunsNothingAndAFailureIsTold)
{
    const auto declined = Run(Script, vb::result::No);
    EXPECT_EQ(Texts(), QStringList{Question});
    // On No the table was never created.
    EXPECT_EQ(Scalar(Connect(u"Acc2026"_s), u"select count(*) from sysobjects where name = 't_Run'"_s).toInt(), 0);
    EXPECT_TRUE(Enabled(declined.get()).contains(u"exec"_s));

    const auto failed = Run(u"insert into t_Missing values (1)"_s, vb::result::Yes);
    // The declined run left one box (the question); the failed run adds its question and the
    // error, so the error is at index 2.
    ASSERT_EQ(boxes.boxes().size(), 3u);
    EXPECT_TRUE(boxes.boxes()[2].text.startsWith(u"执行Sql语句出错，原因："_s)) << boxes.boxes()[2].text.toStdString();
    EXPECT_TRUE(boxes.boxes()[2].text.contains(u"t_Missing"_s)) << boxes.boxes()[2].text.toStdString();
    // After a failed run close is not enabled.
    EXPECT_FALSE(Enabled(failed.get()).contains(u"close"_s));
}

} // namespace
