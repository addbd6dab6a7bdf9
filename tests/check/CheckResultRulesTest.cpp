// The results window's rules without a window: the scheme entries and their preselection,
// the repair note, what a chosen scheme asks of a repair, the exit question and the
// re-check, relation lists, template names and the outcome of a repair.
#include "check/CheckResultRules.h"

#include "support/LanguageFixture.h"
#include "shared/Publics.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace CheckResultRules;

namespace {

class CheckResultRulesTest : public ::testing::Test
{
protected:
    // Each test starts in chs, so the expected Chinese texts match. The header test later switches
    // to other languages itself.
    void SetUp() override { testing_support::UseLanguage(u"chs"_s); }
};

// Builds a scheme record with the fields the rules read. The name is built from the id, and the
// defaults give a PROC scheme with a procedure and FCanPass 0.
std::shared_ptr<KeyDict> Scheme(int id, int isDefault, const QString& type = u"PROC"_s,
                                const QString& procedure = u"delete from t"_s, int canPass = 0,
                                const QString& description = u"说明"_s)
{
    auto scheme = std::make_shared<KeyDict>();
    scheme->SetItem(u"FSchemeID"_s, id);
    scheme->SetItem(u"FName"_s, QString(u"方案"_s + QString::number(id)));
    scheme->SetItem(u"FDescription"_s, description);
    scheme->SetItem(u"FProcedureType"_s, type);
    scheme->SetItem(u"FProcedure"_s, procedure);
    scheme->SetItem(u"FIsDefault"_s, isDefault);
    scheme->SetItem(u"FCanPass"_s, canPass);
    return scheme;
}

// Builds a check item whose FSchemeID is the scheme chosen earlier (0 for none), with its schemes
// stored as an ItemList object under FScheme.
KeyDict ItemWith(int schemeId, std::initializer_list<std::shared_ptr<KeyDict>> schemes)
{
    KeyDict item;
    item.SetItem(u"FSchemeID"_s, schemeId);
    auto list = std::make_shared<ItemList>();
    for (const auto& scheme : schemes)
        list->Add(scheme);
    item.SetObject(u"FScheme"_s, list);
    return item;
}

} // namespace

// index is the position in the item's scheme list. For example, chosen id 3 in {5, 3} gives 1;
// with nothing chosen and defaults at 0 and 2, the last default, 2, wins. A chosen id that is
// missing gives 0 even when a later scheme is marked default. An empty list also gives 0.
TEST_F(CheckResultRulesTest, PreselectsTheChosenSchemeElseTheLastDefaultElseTheFirst)
{
    struct Case
    {
        const char* what;
        KeyDict item;
        int index;
    };
    const Case cases[] = {
        {"chosen before, over a default", ItemWith(3, {Scheme(5, 1), Scheme(3, 0)}), 1},
        {"none chosen: the last default", ItemWith(0, {Scheme(5, 1), Scheme(6, 0), Scheme(7, 1)}), 2},
        {"none chosen, no default", ItemWith(0, {Scheme(5, 0), Scheme(6, 0)}), 0},
        {"a chosen id the item no longer has", ItemWith(9, {Scheme(5, 0), Scheme(6, 1)}), 0},
        {"no schemes", ItemWith(0, {}), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreselectedScheme(c.item), c.index) << c.what;
}

TEST_F(CheckResultRulesTest, AnEntryShowsItsNameAndCarriesTheSchemeInHiddenFields)
{
    // The padded type and procedure show that FromEntry trims both, and the CRLF in the
    // description shows how line breaks are packed.
    const auto scheme = Scheme(4012, 0, u" txt "_s, u" Repair_Balance.sql "_s, 1, u"第一行\r\n第二行"_s);
    const QString entry = SchemeEntry(*scheme);
    // The name fills the first PackedFieldWidth characters, padded with blanks. The description
    // sits in packed field 3 with each CRLF replaced by @|@.
    EXPECT_EQ(entry.left(Publics::PackedFieldWidth).trimmed(), u"方案4012"_s);
    EXPECT_EQ(Publics::GetPackedField(entry, 3), u"第一行@|@第二行"_s);

    const ChosenScheme chosen = ChosenScheme::FromEntry(entry);
    EXPECT_EQ(chosen.schemeId, 4012);
    EXPECT_EQ(chosen.canPass, 1);
    EXPECT_EQ(chosen.type, u"txt"_s);
    EXPECT_EQ(chosen.procedure, u"Repair_Balance.sql"_s);
    // A lowercase "txt" type still counts as a template.
    EXPECT_TRUE(chosen.IsTemplate());

    auto list = std::make_shared<ItemList>();
    list->Add(scheme);
    list->Add(Scheme(7, 1));
    // SchemeList puts a tab after every entry, the last one included; a null list gives an empty
    // string.
    EXPECT_EQ(SchemeList(list.get()), entry + u'\t' + SchemeEntry(*Scheme(7, 1)) + u'\t');
    EXPECT_EQ(SchemeList(nullptr), QString());
}

TEST_F(CheckResultRulesTest, AnEmptyOrHalfFilledEntryNamesNoScheme)
{
    // An item without schemes has an empty combo; a scheme stored with Nulls packs blanks.
    auto nulls = std::make_shared<KeyDict>();
    nulls->SetItem(u"FSchemeID"_s, 8);
    nulls->SetItem(u"FCanPass"_s, vb::Null());
    nulls->SetItem(u"FProcedureType"_s, vb::Null());
    nulls->SetItem(u"FProcedure"_s, vb::Null());
    // An empty entry and an entry packed from Null fields must both come out as no scheme: canPass
    // 0, no action, no repair cell and an empty note.
    for (const QString& entry : {QString(), SchemeEntry(*nulls)}) {
        const ChosenScheme chosen = ChosenScheme::FromEntry(entry);
        EXPECT_EQ(chosen.canPass, 0);
        EXPECT_FALSE(chosen.HasAction());
        EXPECT_EQ(RepairCellOf(entry), RepairCell::None);
        EXPECT_EQ(RepairNote(entry, false), QString());
    }
}

TEST_F(CheckResultRulesTest, TheNoteBreaksLinesAtMarkedSpansUnlessAskedInFull)
{
    const QString entry = SchemeEntry(*Scheme(1, 1, u"PROC"_s, u"x"_s, 0, u"先核对@*红色部分*@再执行@|@第二行@^@末尾"_s));
    // In short form, the opening span mark becomes a line break and the closing mark disappears.
    // In full form the span marks stay as they are. In both forms @|@ becomes CRLF and @^@ becomes
    // a space.
    EXPECT_EQ(RepairNote(entry, false), u"先核对\r\n红色部分再执行\r\n第二行 末尾"_s);
    EXPECT_EQ(RepairNote(entry, true), u"先核对@*红色部分*@再执行\r\n第二行 末尾"_s);
    EXPECT_EQ(WithoutSpanMarks(u"a@*b*@c"_s), u"abc"_s);
}

TEST_F(CheckResultRulesTest, TheRepairCellFollowsTheSchemeType)
{
    // PROC and COM schemes with a procedure get a repair button; any case of "txt" gets a template
    // button; an empty procedure gets no cell, even for PROC.
    EXPECT_EQ(RepairCellOf(SchemeEntry(*Scheme(1, 1, u"PROC"_s, u"delete"_s))), RepairCell::RepairButton);
    EXPECT_EQ(RepairCellOf(SchemeEntry(*Scheme(1, 1, u"COM"_s, u"A.B"_s))), RepairCell::RepairButton);
    EXPECT_EQ(RepairCellOf(SchemeEntry(*Scheme(1, 1, u"Txt"_s, u"a.sql"_s))), RepairCell::TemplateButton);
    EXPECT_EQ(RepairCellOf(SchemeEntry(*Scheme(1, 1, u"PROC"_s, u""_s))), RepairCell::None);
}

TEST_F(CheckResultRulesTest, LeavingAsksOnlyForSqlRepairsAndSchemesThatPassWithoutOne)
{
    struct Case
    {
        QString type;
        QString procedure;
        int canPass;
        bool asks;
    };
    // A PROC scheme with a procedure asks whatever canPass is, and the type is matched without
    // regard to case. A scheme without a procedure asks only when canPass is 1. COM and TXT
    // repairs never ask, even with canPass 1.
    const Case cases[] = {
        {u"PROC"_s, u"delete from t"_s, 0, true},
        {u"proc"_s, u"delete from t"_s, 1, true},
        {u""_s, u""_s, 1, true},
        {u"PROC"_s, u""_s, 1, true},
        {u""_s, u""_s, 0, false},
        {u"COM"_s, u"A.Repair"_s, 1, false},
        {u"TXT"_s, u"Repair.sql"_s, 1, false},
        {u"PROC"_s, u""_s, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AsksBeforeExit(ChosenScheme::FromEntry(SchemeEntry(*Scheme(1, 1, c.type, c.procedure, c.canPass)))), c.asks)
            << c.type.toStdString() << "|" << c.procedure.toStdString() << "|" << c.canPass;
}

TEST_F(CheckResultRulesTest, TheRecheckTakesItemsWithACheckWhoseSchemeIsDoneByHand)
{
    struct Case
    {
        QString check;
        QString type;
        QString procedure;
        bool rechecked;
    };
    // An item is rechecked only when its own check procedure is not blank and the scheme is either
    // empty or a TXT template. PROC and COM repairs are not rechecked here, and a check of blanks
    // only counts as none.
    const Case cases[] = {
        {u"select 1"_s, u""_s, u""_s, true},
        {u"select 1"_s, u"TXT"_s, u"Repair.sql"_s, true},
        {u"select 1"_s, u"PROC"_s, u"delete from t"_s, false},
        {u"select 1"_s, u"COM"_s, u"A.Repair"_s, false},
        {u"  "_s, u""_s, u""_s, false},
    };
    for (const Case& c : cases) {
        KeyDict item;
        item.SetItem(u"FProcedure"_s, c.check);
        EXPECT_EQ(IsHandRepair(item, ChosenScheme::FromEntry(SchemeEntry(*Scheme(1, 1, c.type, c.procedure)))), c.rechecked)
            << c.type.toStdString();
    }
}

TEST_F(CheckResultRulesTest, ARowIsACandidateWhileItsItemFailsAndItHasAnEntry)
{
    // The first item fails (FSuccess 0) and the second passes, so position "1" refers to the first
    // item.
    ItemList report;
    for (int success : {0, 1}) {
        auto item = std::make_shared<KeyDict>();
        item->SetItem(u"FSuccess"_s, success);
        report.Add(item);
    }
    const QString entry = SchemeEntry(*Scheme(1, 1));
    EXPECT_TRUE(IsRepairCandidate(report, PositionOf(u"1"_s), entry));
    EXPECT_FALSE(IsRepairCandidate(report, PositionOf(u"2"_s), entry));
    // An empty position text names no item, so the row is never a candidate.
    EXPECT_FALSE(IsRepairCandidate(report, PositionOf(u""_s), entry));
    EXPECT_FALSE(IsRepairCandidate(report, PositionOf(u"1"_s), QString())); // a group row's flag
}

TEST_F(CheckResultRulesTest, RelationListsPassOverBlanks)
{
    // The text is split at '|', each piece is trimmed, and blank pieces are dropped; a Null value
    // gives an empty list.
    EXPECT_EQ(RelatedIds(u"12| |7"_s), (QList<qint32>{12, 7}));
    EXPECT_EQ(RelatedIds(u" 4001 "_s), (QList<qint32>{4001}));
    EXPECT_EQ(RelatedIds(u"  "_s), QList<qint32>());
    EXPECT_EQ(RelatedIds(vb::Null()), QList<qint32>());
}

TEST_F(CheckResultRulesTest, TemplatesAreChosenByLanguageWhereTheNameEndsInLowerCaseSql)
{
    struct Case
    {
        QString procedure;
        int language;
        QString file;
    };
    // Language 1 keeps the name; 2 and 3 insert _En or _CHT before the extension. Only the exact
    // lowercase ".sql" ending is rewritten, so ".SQL" is left as it is.
    const Case cases[] = {
        {u"Repair_Balance.sql"_s, 1, u"Repair_Balance.sql"_s},
        {u"Repair_Balance.sql"_s, 2, u"Repair_Balance_En.sql"_s},
        {u"Repair_Balance.sql"_s, 3, u"Repair_Balance_CHT.sql"_s},
        {u"Repair_Balance.SQL"_s, 2, u"Repair_Balance.SQL"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TemplateFileName(c.procedure, c.language), c.file) << c.language;
    // The template path ends in the SQLSRV folder under the same language rule.
    EXPECT_TRUE(TemplatePath(u"a.sql"_s, 2).endsWith(u"\\SQLSRV\\a_En.sql"_s));
}

TEST_F(CheckResultRulesTest, ARepairOutcomeDependsOnTheRecheckAndThePassFlag)
{
    struct Case
    {
        bool recheckPassed;
        int canPass;
        RepairOutcome outcome;
    };
    // A passed recheck gives the repaired-and-passed text and locks the buttons, whatever canPass
    // is. A failed recheck passes when canPass is 1 and fails when it is 0.
    const Case cases[] = {
        {true, 0, {u"已修复通过"_s, false, false, true}},
        {true, 1, {u"已修复通过"_s, false, false, true}},
        {false, 1, {u"通过"_s, true, false, false}},
        {false, 0, {u"已修复不通过"_s, false, true, false}},
    };
    for (const Case& c : cases) {
        const RepairOutcome outcome = OutcomeOfRepair(c.recheckPassed, c.canPass);
        EXPECT_EQ(outcome.text, c.outcome.text);
        EXPECT_EQ(outcome.passes, c.outcome.passes);
        EXPECT_EQ(outcome.fails, c.outcome.fails);
        EXPECT_EQ(outcome.lockButtons, c.outcome.lockButtons);
    }
    // Without an action, canPass 1 passes with the pass text, and canPass 0 gives an empty text
    // that neither passes nor fails.
    EXPECT_EQ(OutcomeWithoutAction(1).text, u"通过"_s);
    EXPECT_TRUE(OutcomeWithoutAction(1).passes);
    EXPECT_EQ(OutcomeWithoutAction(0).text, QString());
    EXPECT_FALSE(OutcomeWithoutAction(0).passes || OutcomeWithoutAction(0).fails);
}

TEST_F(CheckResultRulesTest, LevelsAndGroupHeadersAreTranslated)
{
    KeyDict item;
    item.SetItem(u"FSuccess"_s, 0);
    item.SetItem(u"FMustFix"_s, 1);
    EXPECT_EQ(LevelOf(item), ResultLevel::Error);
    item.SetItem(u"FMustFix"_s, 2);
    EXPECT_EQ(LevelOf(item), ResultLevel::Warning);
    item.SetItem(u"FSuccess"_s, 1);
    // FSuccess 1 gives Passed even though FMustFix is still 2. Only a failing item is split into
    // Error (1) or Warning (2).
    EXPECT_EQ(LevelOf(item), ResultLevel::Passed);
    const std::pair<QString, QString> headers[] = {
        {u"chs"_s, u"检查结果:不通过(3)"_s}, {u"cht"_s, u"檢查結果:不通過(3)"_s}, {u"en"_s, u"Result: Failed (3)"_s}};
    for (const auto& [language, header] : headers) {
        testing_support::UseLanguage(language);
        // The header joins the translated level text with the count in parentheses. The English
        // form puts a space before the parenthesis and the two Chinese forms do not.
        EXPECT_EQ(GroupHeaderText(LevelText(ResultLevel::Error), 3), header);
    }
}
