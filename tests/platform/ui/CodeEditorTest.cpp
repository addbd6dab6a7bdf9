// The code editor's highlighting, read back from the formats the highlighter laid on the
// document's blocks.
#include "ui/CodeEditor.h"

#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The coloured runs of the editor's first line, as "text:#rrggbb".
QStringList ColouredRuns(const ui::CodeEditor& editor)
{
    // Only the first block is read, so each case text must be a single line; runs on any later
    // line would not be collected.
    const QTextBlock block = editor.document()->firstBlock();
    QStringList runs;
    // The layout's format ranges are what the highlighter laid down; name() gives the lowercase
    // "#rrggbb" form, so QColor(0, 128, 0) reads back as "#008000".
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        runs << block.text().mid(range.start, range.length) + u':' + range.format.foreground().color().name();
    return runs;
}

} // namespace

// Group 1 is never given a colour here, yet its words are expected in #0000ff, while group 3 is
// set to red. The "selected fromage" case shows keywords inside longer words stay plain, but "?"
// is coloured even between letters.
TEST(CodeEditor, ColoursKeywordsByGroupWithoutRegardToCase)
{
    const std::pair<QString, QStringList> cases[] = {
        {u"select a from t"_s, {u"select:#0000ff"_s, u"from:#0000ff"_s}},
        {u"SELECT * FROM t WHERE a = ?"_s, {u"SELECT:#0000ff"_s, u"FROM:#0000ff"_s, u"WHERE:#0000ff"_s, u"?:#ff0000"_s}},
        // Whole words only; marks wherever they stand.
        {u"selected fromage LEFTover x?y"_s, {u"?:#ff0000"_s}},
        {u"a=？and b=?"_s, {u"？:#ff0000"_s, u"and:#0000ff"_s, u"?:#ff0000"_s}},
        {u"no keywords here"_s, {}},
    };
    // A fresh editor per case keeps one case's text and keywords out of the next.
    for (const auto& [text, runs] : cases) {
        ui::CodeEditor editor;
        for (const QString& word : {u"SELECT"_s, u"FROM"_s, u"WHERE"_s, u"LEFT"_s, u"AND"_s})
            editor.AddKeyword(word, 1);
        editor.AddKeyword(u"?"_s, 3);
        editor.AddKeyword(u"？"_s, 3);
        editor.SetGroupColor(3, QColor(255, 0, 0));
        editor.SetText(text);
        EXPECT_EQ(ColouredRuns(editor), runs) << text.toStdString();
        EXPECT_EQ(editor.Text(), text);
    }
}

// Changing the keywords re-colours text already in the editor, with no new SetText in between.
TEST(CodeEditor, ClearingTheKeywordsLeavesTheTextPlain)
{
    ui::CodeEditor editor;
    editor.AddKeyword(u"SELECT"_s, 1);
    editor.SetText(u"SELECT 1"_s);
    ASSERT_EQ(ColouredRuns(editor), QStringList{u"SELECT:#0000ff"_s});
    editor.ClearKeywords();
    EXPECT_TRUE(ColouredRuns(editor).isEmpty());
    // Group 2 gets its colour after the keyword is added; the run is still expected in that
    // colour.
    editor.AddKeyword(u"1"_s, 2);
    editor.SetGroupColor(2, QColor(0, 128, 0));
    EXPECT_EQ(ColouredRuns(editor), QStringList{u"1:#008000"_s});
}
