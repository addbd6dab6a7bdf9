// The code editor: a plain-text editor whose highlighter colours keywords by group. Callers
// fill the keyword list and give each group its colour; the editing and scrolling are
// QPlainTextEdit's own. Keywords match without regard to case; a keyword made of word
// characters matches whole words only, any other (such as "?") wherever it stands.
#pragma once

#include <QColor>
#include <QMap>
#include <QPlainTextEdit>
#include <QString>
#include <QSyntaxHighlighter>
#include <vector>

namespace ui {

class KeywordHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit KeywordHighlighter(QTextDocument* document);

    void ClearKeywords();
    void AddKeyword(const QString& keyword, int group);
    void SetGroupColor(int group, const QColor& color);
    QColor GroupColor(int group) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    struct Keyword
    {
        QString text;
        int group;
    };
    bool MatchesAt(const Keyword& keyword, const QString& text, qsizetype at) const;

    std::vector<Keyword> m_keywords;
    QMap<int, QColor> m_groupColors;
};

class CodeEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CodeEditor(QWidget* parent = nullptr);

    QString Text() const { return toPlainText(); }
    void SetText(const QString& text) { setPlainText(text); }

    void ClearKeywords() { m_highlighter->ClearKeywords(); }
    void AddKeyword(const QString& keyword, int group) { m_highlighter->AddKeyword(keyword, group); }
    void SetGroupColor(int group, const QColor& color) { m_highlighter->SetGroupColor(group, color); }
    QColor GroupColor(int group) const { return m_highlighter->GroupColor(group); }

private:
    KeywordHighlighter* m_highlighter;
};

} // namespace ui
