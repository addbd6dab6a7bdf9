// Every text the code shows reaches the user through the language lookup, so every such text
// needs a finished entry, in both translation files, under the key the lookup really asks
// for (the text without the blanks at its ends). This test reads the source tree instead of
// trusting a list: each Chinese string literal under src/ (joined across lines, escapes
// undone, comments skipped), each literal handed straight to a lookup function, and each
// Chinese text of a Designer form must be found by the installed translations; a Chinese
// literal handed to a box or widget that shows it as it is fails on its own.
#include "support/LanguageFixture.h"

#include "shared/mdlLanguage.h"
#include "suite/ResLoader.h"
#include "vb/Strings.h"

#include <QDirIterator>
#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// Functions whose first argument is looked up (the shared module's and the account-set
// class's lookups, and the boxes that translate their prompt): what they are handed is shown.
const std::set<QString> LookupFunctions = {
    u"GetLangText"_s, u"GetLangTextEx"_s, u"FormatLangText"_s, u"FormatLangMsg"_s,
    u"LangMsgBox"_s,  u"ShowWarning"_s,   u"LangText"_s,       u"ExpandLangTokens"_s,
};

// Calls that show their first argument as it is: a Chinese literal there is never translated.
const std::set<QString> VerbatimSinks = {
    u"ShowMsgBox"_s, u"MsgBox"_s,       u"setText"_s, u"setWindowTitle"_s,
    u"setToolTip"_s, u"setStatusTip"_s, u"addItem"_s, u"setPlaceholderText"_s,
    u"setTabText"_s, u"setItemText"_s, u"setAccessibleName"_s,
};

// Chinese texts in the code that no user reads as a message.
const std::set<QString> NotShown = {
    // The backup description file's labels and backup kinds: the file's own format, read
    // back by every installation whatever its language.
    u"账套名称:"_s,
    u"数据库实体:"_s,
    u"数据库文件名:"_s,
    u"数据库日志文件名:"_s,
    u"域名:"_s,
    u"备份时间:"_s,
    u"数据库版本:"_s,
    u"数据库类型:"_s,
    u"增量备份"_s,
    u"日志备份"_s,
    // The fixed-asset and cash modules' own refusals: the carry-forward shows its own text
    // in their place.
    u"固定资产系统参数不完整，不能结转。"_s,
    u"总账没有未结账的期间，不能结转。"_s,
    u"固定资产当前期间%1与总账当前期间%2不一致，不能结转。"_s,
    u"固定资产本期还未完成折旧计提工作，不能结转。"_s,
    u"固定资产结转新账套数据失败！错误描述:"_s,
    u"现金管理系统还没有结束初始化，不能结转。"_s,
    u"现金管理系统参数不完整，不能结转。"_s,
    u"现金管理当前期间%1与总账当前期间%2不一致，不能结转。"_s,
    u"新账套的期间%1不在会计期间表中，不能结转。"_s,
    u"现金管理结转新账套数据失败！错误描述:"_s,
    // The SQL viewer's full-width value mark, highlighted, not read.
    u"？"_s,
    // The suite's installation list, kept in the registry store as the suite writes it.
    u"总账"_s,
    u"物流"_s,
    u"固定资产"_s,
    u"现金管理"_s,
    u"应收"_s,
    u"应付"_s,
    u"工资"_s,
    // The operator group the dynamic-password device checks a user in: its name, not a message.
    u"全局操作员组"_s,
    // The settlement's refusal of a configuration whose bill types refer to each other in a
    // cycle: told to whoever maintains the configuration, in its own words.
    u"单据关联关系存循环引用，请重新设定单据间的关联关系！"_s,
};

struct SourceText
{
    QString where; // file:line
    QString text;
    QString callee; // the function the literal is the first argument of, if any
};

// Whether the text holds a Chinese character outside SQL's quoted values ('…' is data the
// statement writes, not a message).
bool IsChinese(const QString& text)
{
    bool inSqlValue = false;
    for (const QChar c : text) {
        if (c == u'\'')
            inSqlValue = !inSqlValue;
        if (inSqlValue)
            continue;
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

bool IsIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Reads C++ source as a stream of string literals with the call each one opens.
class LiteralScanner
{
public:
    LiteralScanner(QString file, QString code) : m_file(std::move(file)), m_code(std::move(code)) {}

    std::vector<SourceText> Scan()
    {
        std::vector<SourceText> found;
        QString previous, beforePrevious; // the last two tokens
        while (m_at < m_code.size()) {
            SkipBlanksAndComments();
            if (m_at >= m_code.size())
                break;
            const QChar c = m_code[m_at];
            if (StartsLiteral()) {
                const int line = m_line;
                const QString text = ReadJoinedLiterals();
                const QString callee = previous == u"(" ? beforePrevious : QString();
                found.push_back({m_file + u':' + QString::number(line), text, callee});
                beforePrevious = previous;
                previous = u"\"\""_s;
            } else if (c == u'\'') {
                SkipQuoted(u'\'');
                beforePrevious = previous;
                previous = u"''"_s;
            } else if (IsIdentifierChar(c)) {
                const qsizetype start = m_at;
                while (m_at < m_code.size() && IsIdentifierChar(m_code[m_at]))
                    ++m_at;
                beforePrevious = previous;
                previous = m_code.mid(start, m_at - start);
            } else {
                ++m_at;
                beforePrevious = previous;
                previous = QString(c);
            }
        }
        return found;
    }

private:
    void SkipBlanksAndComments()
    {
        while (m_at < m_code.size()) {
            const QChar c = m_code[m_at];
            if (c == u'\n') {
                ++m_line;
                ++m_at;
            } else if (c.isSpace()) {
                ++m_at;
            } else if (m_code.mid(m_at, 2) == u"//") {
                while (m_at < m_code.size() && m_code[m_at] != u'\n')
                    ++m_at;
            } else if (m_code.mid(m_at, 2) == u"/*") {
                const qsizetype end = m_code.indexOf(u"*/"_s, m_at + 2);
                const qsizetype stop = end < 0 ? m_code.size() : end + 2;
                m_line += int(m_code.mid(m_at, stop - m_at).count(u'\n'));
                m_at = stop;
            } else if (c == u'#' && AtLineStart() && m_code.mid(m_at, 8) == u"#include") {
                while (m_at < m_code.size() && m_code[m_at] != u'\n')
                    ++m_at;
            } else {
                return;
            }
        }
    }

    bool AtLineStart() const
    {
        for (qsizetype i = m_at - 1; i >= 0 && m_code[i] != u'\n'; --i)
            if (!m_code[i].isSpace())
                return false;
        return true;
    }

    // A literal with an optional encoding prefix (u8, u, U, L) starts here.
    bool StartsLiteral() const
    {
        for (const QString& prefix : {u"u8\""_s, u"u\""_s, u"U\""_s, u"L\""_s, u"\""_s})
            if (m_code.mid(m_at, prefix.size()) == prefix
                && (m_at == 0 || !IsIdentifierChar(m_code[m_at - 1]) || prefix == u"\""))
                return true;
        return false;
    }

    QString ReadJoinedLiterals()
    {
        QString text;
        while (true) {
            m_at = m_code.indexOf(u'"', m_at);
            text += ReadQuoted();
            while (m_at < m_code.size() && IsIdentifierChar(m_code[m_at])) // a suffix such as _s
                ++m_at;
            const qsizetype here = m_at;
            const int line = m_line;
            SkipBlanksAndComments();
            if (m_at < m_code.size() && StartsLiteral())
                continue;
            m_at = here;
            m_line = line;
            return text;
        }
    }

    QString ReadQuoted()
    {
        QString text;
        ++m_at;
        while (m_at < m_code.size() && m_code[m_at] != u'"') {
            QChar c = m_code[m_at++];
            if (c == u'\\' && m_at < m_code.size()) {
                const QChar e = m_code[m_at++];
                switch (e.unicode()) {
                case u'n': c = u'\n'; break;
                case u'r': c = u'\r'; break;
                case u't': c = u'\t'; break;
                case u'0': c = QChar(0); break;
                default: c = e;
                }
            }
            text += c;
        }
        ++m_at;
        return text;
    }

    void SkipQuoted(QChar quote)
    {
        ++m_at;
        while (m_at < m_code.size() && m_code[m_at] != quote)
            m_at += m_code[m_at] == u'\\' ? 2 : 1;
        ++m_at;
    }

    QString m_file;
    QString m_code;
    qsizetype m_at = 0;
    int m_line = 1;
};

QString SourceDir()
{
    return QString::fromUtf8(MIROVANE_SOURCE_DIR);
}

QString Relative(const QString& path)
{
    return path.mid(SourceDir().size() + 1);
}

std::vector<SourceText> SourceTexts()
{
    std::vector<SourceText> texts;
    QDirIterator files(SourceDir() + u"/src"_s, {u"*.cpp"_s, u"*.h"_s, u"*.ui"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (path.endsWith(u".ui")) {
            // A Designer form's own texts show until the form's caption step replaces them.
            QXmlStreamReader xml(&file);
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"string") {
                    const qint64 line = xml.lineNumber();
                    texts.push_back({Relative(path) + u':' + QString::number(line), xml.readElementText(), QString()});
                }
            continue;
        }
        const auto found = LiteralScanner(Relative(path), QString::fromUtf8(file.readAll())).Scan();
        texts.insert(texts.end(), found.begin(), found.end());
    }
    return texts;
}

struct Entry
{
    QString translation;
    bool finished = false;
};

// The messages of a translation file by source text.
std::map<QString, Entry> ReadTranslationFile(const QString& language)
{
    std::map<QString, Entry> entries;
    QFile file(SourceDir() + u"/resources/lang/Z9Uzud_"_s + language + u".ts"_s);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"source") {
            source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            const bool typed = xml.attributes().hasAttribute(u"type"_s);
            const QString translation = xml.readElementText();
            entries[source] = Entry{translation, !typed && !translation.trimmed().isEmpty()};
        }
    }
    return entries;
}

// Why the text is not translated in the language; "" when it is.
QString Missing(const QString& text, const QString& language, const std::map<QString, Entry>& entries)
{
    const QString key = vb::Trim(text);
    const auto entry = entries.find(key);
    if (entry == entries.end())
        return language + u": no entry"_s;
    if (!entry->second.finished)
        return language + u": unfinished"_s;
    try {
        mdlLanguage::GetResLoader(language)->LoadString(key);
    } catch (const vb::Error& e) {
        return language + u": the lookup does not find it ("_s + e.description() + u")"_s;
    }
    return QString();
}

TEST(TranslationFiles, EveryTextTheCodeShowsHasAFinishedEntryTheLookupFinds)
{
    testing_support::UseLanguage(u"en"_s);
    const QStringList languages{u"en"_s, u"cht"_s};
    std::map<QString, std::map<QString, Entry>> files;
    for (const QString& language : languages)
        files[language] = ReadTranslationFile(language);

    QStringList faults;
    for (const auto& [language, entries] : files)
        for (const auto& [source, entry] : entries)
            if (source != vb::Trim(source))
                faults << language + u": \""_s + source + u"\" has a blank at an end: the lookup never asks for it"_s;

    const std::vector<SourceText> texts = SourceTexts();
    ASSERT_GT(texts.size(), 100u) << "the source tree was not read";
    std::set<QString> checked;
    for (const SourceText& found : texts) {
        // Names handed to the lookup (a procedure's, a module's code) read the same in every
        // language; a Chinese text is a message unless it is data the code never shows.
        if (!IsChinese(found.text))
            continue;
        if (NotShown.contains(found.text) && !LookupFunctions.contains(found.callee))
            continue;
        if (VerbatimSinks.contains(found.callee))
            faults << found.where + u": \""_s + found.text + u"\" is shown by "_s + found.callee
                          + u" as it is; hand it to the lookup first"_s;
        for (const QString& language : languages) {
            const QString missing = Missing(found.text, language, files[language]);
            if (!missing.isEmpty() && checked.insert(found.text + language).second)
                faults << found.where + u": \""_s + found.text + u"\" "_s + missing;
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

} // namespace
