// The code editor's keyword highlighting. Each block is scanned left to right; at every place
// the longest keyword that matches there wins, so "LEFT" inside "LEFTOVER" stays plain and
// two keywords never overlap.
#include "ui/CodeEditor.h"

#include <QTextCharFormat>

namespace ui {

namespace {

// Keywords are blue until their group is given a colour of its own.
const QColor DefaultGroupColor(0, 0, 255);

bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

KeywordHighlighter::KeywordHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{}

void KeywordHighlighter::ClearKeywords()
{
    m_keywords.clear();
    rehighlight();
}

void KeywordHighlighter::AddKeyword(const QString& keyword, int group)
{
    if (keyword.isEmpty())
        return;
    m_keywords.push_back({keyword, group});
    rehighlight();
}

void KeywordHighlighter::SetGroupColor(int group, const QColor& color)
{
    m_groupColors.insert(group, color);
    rehighlight();
}

QColor KeywordHighlighter::GroupColor(int group) const
{
    return m_groupColors.value(group, DefaultGroupColor);
}

bool KeywordHighlighter::MatchesAt(const Keyword& keyword, const QString& text, qsizetype at) const
{
    const qsizetype end = at + keyword.text.size();
    if (end > text.size() || QStringView(text).mid(at, keyword.text.size()).compare(keyword.text, Qt::CaseInsensitive) != 0)
        return false;
    // A word keyword must not be part of a longer word.
    const bool wordStart = IsWordCharacter(keyword.text.front());
    const bool wordEnd = IsWordCharacter(keyword.text.back());
    return !(wordStart && at > 0 && IsWordCharacter(text[at - 1]))
           && !(wordEnd && end < text.size() && IsWordCharacter(text[end]));
}

void KeywordHighlighter::highlightBlock(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size()) {
        const Keyword* best = nullptr;
        for (const Keyword& keyword : m_keywords) {
            if ((!best || keyword.text.size() > best->text.size()) && MatchesAt(keyword, text, at))
                best = &keyword;
        }
        if (!best) {
            ++at;
            continue;
        }
        QTextCharFormat format;
        format.setForeground(GroupColor(best->group));
        setFormat(int(at), int(best->text.size()), format);
        at += best->text.size();
    }
}

CodeEditor::CodeEditor(QWidget* parent) : QPlainTextEdit(parent), m_highlighter(new KeywordHighlighter(document()))
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

} // namespace ui
