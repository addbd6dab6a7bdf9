// The rules of the check results window that need no window: what a report item shows
// (result level, texts, the packed entries of its scheme combo and the preselected one,
// the repair note), what the chosen scheme of a row means for a repair, the exit question
// and the re-check, and the work on the account set itself (checking an item again,
// running a scheme, reading a check's SQL and the lines the displayer shows).
//
// A scheme combo entry packs four fields (Publics::PackFields): the scheme's name, then
// "id|FCanPass", then "type|procedure", then the description with its line breaks written
// "@|@". The combo shows only the name; every later step reads the scheme back from the
// selected entry.
#pragma once

#include "ado/Connection.h"
#include "ado/Recordset.h"
#include "runtime/ItemList.h"
#include "runtime/KeyDict.h"

#include <QColor>
#include <QList>
#include <QString>

namespace CheckResultRules {

// What a check item's row shows in its result columns.
enum class ResultLevel { Error, Warning, Passed };
ResultLevel LevelOf(const KeyDict& item);
// The level's result text, translated.
QString LevelText(ResultLevel level);

// The back colour of the row of the report's i-th item (alternating by the item, not by
// the row, so that it follows the report order after the sort).
QColor ItemRowColour(int i);
// Column 1 of every row and the group rows.
QColor GroupBackColour();
QColor GroupForeColour();

// The description without its red-span marks "@*" and "*@".
QString WithoutSpanMarks(const QString& text);

// The combo entry of one repair scheme.
QString SchemeEntry(const KeyDict& scheme);
// The combo list of an item's schemes: each entry followed by a Tab.
QString SchemeList(const ItemList* schemes);
// The 0-based entry to select: the scheme the item chose last, else the last default one,
// else the first.
int PreselectedScheme(const KeyDict& item);

// The scheme a row's combo entry names. Type and procedure are trimmed; a missing number
// counts as 0.
struct ChosenScheme
{
    qint32 schemeId = 0;
    qint32 canPass = 0;
    QString type;
    QString procedure;

    static ChosenScheme FromEntry(const QString& entry);

    bool IsTemplate() const;
    bool IsProcedure() const;
    // A scheme with something to run or open.
    bool HasAction() const { return !type.isEmpty() && !procedure.isEmpty(); }
};

// The note of the entry's scheme: with bFull its red-span marks are kept for the note
// viewer; otherwise every marked span starts on a new line and the marks are gone.
QString RepairNote(const QString& entry, bool bFull);

// What column 10 of a failing row is for the chosen entry.
enum class RepairCell { None, RepairButton, TemplateButton };
RepairCell RepairCellOf(const QString& entry);

// The item's position that column 13 holds; an empty text counts as 0.
qint32 PositionOf(const QString& columnText);
// A row that a repair, the exit question or the re-check works on: it shows a report item
// that still fails and has a scheme entry.
bool IsRepairCandidate(const ItemList& report, qint32 position, const QString& entry);

// Whether leaving the window with this scheme chosen on a failing row asks to repair
// first: an SQL repair, or a scheme that lets the item pass without any.
bool AsksBeforeExit(const ChosenScheme& scheme);
// Whether the re-check tool checks the item again: it has a check and the chosen scheme is
// one the user carries out by hand (no procedure, or a template).
bool IsHandRepair(const KeyDict& item, const ChosenScheme& scheme);

// The FChkIDs a relation list "12| |7" names, blanks passed over.
QList<qint32> RelatedIds(const QVariant& relation);

// The template file a "TXT" scheme names, for the UI language: ".sql" becomes "_En.sql"
// under English and "_CHT.sql" under Traditional Chinese.
QString TemplateFileName(const QString& procedure, int language);
// Where that file lies: the product's SQL folder.
QString TemplatePath(const QString& procedure, int language);

// What a repair left in the row.
struct RepairOutcome
{
    QString text;             // the new result text (source), "" to keep it
    bool passes = false;      // the item's FSuccess becomes 1
    bool fails = false;       // the repair counts as failed
    bool lockButtons = false; // view and repair buttons go
};
// After a PROC or component repair and its re-check.
RepairOutcome OutcomeOfRepair(bool recheckPassed, qint32 canPass);
// For a scheme without type or procedure.
RepairOutcome OutcomeWithoutAction(qint32 canPass);

// The group row's header, "检查结果:不通过(3)" translated.
QString GroupHeaderText(const QString& levelText, int count);

// Whether the item's check is SQL run on the account set ("PROC").
bool HasSqlCheck(const KeyDict& item);
// Runs the item's check again on the connection ("PROC" SQL or a "COM" check component),
// stores "FSuccess" and the detached rows as "Rs", and says whether it passed. Errors of
// the check are raised.
bool RecheckItem(const ado::ConnectionPtr& conn, KeyDict& item, KeyDict& Dctpara);
// Runs a scheme with an action other than a template: "PROC" SQL on the connection, else
// the repair component the procedure names. Errors are raised.
void RunRepair(const ado::ConnectionPtr& conn, const ChosenScheme& scheme, KeyDict& Dctpara);

// The displayer's line for the current record: each value (empty for Null, else expanded
// for its language pieces and trimmed) followed by "|".
QString DisplayerLine(const ado::Recordset& rows);
// The definition of the item's stored procedure through sp_helptext, "" for an item that
// is not a "PROC" check with a procedure. Errors are raised.
QString CheckLogicText(const ado::ConnectionPtr& conn, const KeyDict& item);

} // namespace CheckResultRules
