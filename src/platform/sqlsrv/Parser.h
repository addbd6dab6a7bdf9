// The T-SQL parser: compiles each statement of a batch into the engine's own form. Queries
// and data changes become SQLite SQL text in which the tables stay symbolic (SqlText), so
// that the engine can place them in the right SQLite schema when the statement runs (the
// current database may change with USE; #temp tables live in SQLite's temp schema; system
// tables such as sysobjects are answered from the database's own catalogue). Everything
// else (control flow, variables, procedures, triggers, administration) becomes a TsqlNode
// for the engine to carry out. A form outside the supported set fails here with 102/156,
// so nothing of a batch runs when any part of it cannot be compiled.
#pragma once

#include "sqlsrv/Lexer.h"
#include "sqlsrv/Statement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace sqlsrv {

// A table, view or procedure as a statement names it: db.dbo.t, db..t, dbo.t, t, #t.
struct ObjectName
{
    QString database; // empty: the current database
    QString name;
    QString owner; // dbo, INFORMATION_SCHEMA; empty when not named
    bool isTemp() const { return name.startsWith(u'#'); }
};

struct TypedForm;
struct OperandType;

struct SqlPiece
{
    // ValueOpen and ValueClose enclose a value written into the column named by `text`
    // ("#2": the third column) of the statement's target: the engine converts a value for
    // a datetime column to the stored form there, unless the value's type (`type`) is one
    // the column holds as it is. ColumnList stands where an INSERT names its columns (`text`:
    // those the statement names, quoted and joined; empty when it names none): the engine
    // lists the columns that take values there (when none are named, all but IDENTITY), the
    // IDENTITY column first when it draws that column's values for the rows of the source
    // that follows (" VALUES ...", " SELECT ..." or " DEFAULT VALUES"). RowStart opens each
    // row of an INSERT's VALUES: the engine writes the row's IDENTITY value there when it
    // draws one. UnicodeColumn is 1 when the column named by `text` in one of the statement's
    // tables holds Unicode text (nchar, nvarchar, ntext), 0 otherwise. Choice is one part of a
    // TypedForm: the engine writes the part of the form it chooses from the operands' types.
    // DerivedTable names a derived table of the statement (`text` is its alias, `columns` its
    // columns' names when all are known); it writes nothing. GroupColumn is a GROUP BY item that is also a select item's alias (`text`): the
    // column of that name, 207 where no table of the statement has one; where one has, the
    // grouping's error found when the statement was compiled, if any (`part`, its number,
    // and `object.name`, its message).
    enum Kind { Text, Table, ValueOpen, ValueClose, ColumnList, RowStart, UnicodeColumn, Choice, DerivedTable, GroupColumn };
    Kind kind = Text;
    QString text; // Table: its alias, when the statement gives it one
    ObjectName object;
    bool source = false;                     // in a FROM clause: system tables may be answered by a sub-select
    int part = 0;                            // Choice: which of the form's parts
    std::shared_ptr<const TypedForm> form;   // Choice
    std::shared_ptr<const OperandType> type; // ValueOpen, ValueClose: the value's type
    QStringList columns;                     // DerivedTable: lower case
};

class SqlText
{
public:
    SqlText() = default;
    SqlText(const QString& text) { append(text); }
    SqlText& append(const QString& text);
    SqlText& append(const SqlText& other);
    SqlText& appendTable(const ObjectName& object, bool source, const QString& alias = QString());
    SqlText& appendValue(const QString& column, const SqlText& value, const std::shared_ptr<const OperandType>& type = nullptr);
    SqlText& appendColumnList(const QStringList& columns = {});
    SqlText& appendRowStart();
    SqlText& appendUnicodeColumn(const QString& column);
    SqlText& appendGroupColumn(const QString& column, int error, const QString& message);
    SqlText& appendDerivedTable(const QString& alias, const QStringList& columns);
    // The operands written between the parts of a form the engine chooses when it places
    // the statement (see TypedForm).
    static SqlText Typed(const std::shared_ptr<const TypedForm>& form, const QList<SqlText>& operands);
    SqlText& operator<<(const QString& text) { return append(text); }
    SqlText& operator<<(const SqlText& other) { return append(other); }
    bool isEmpty() const { return m_pieces.isEmpty(); }
    // Puts other text in the place of the Text piece at `index`.
    void replaceText(int index, const QString& text) { m_pieces[index].text = text; }
    const QList<SqlPiece>& pieces() const { return m_pieces; }

private:
    QList<SqlPiece> m_pieces;
};

// A declared T-SQL type: name in lower case, its length or precision and scale.
struct TsqlType
{
    QString name;
    int length = -1;    // char(n), varchar(n); -2 for (max)
    int precision = -1; // decimal(p, s)
    int scale = -1;
    QString declaration() const; // as SQLite keeps it, e.g. "varchar(80)"
    bool isText() const;
    bool isExact() const; // decimal, numeric, money, smallmoney
};

// What a value's T-SQL type is known to be: a literal's and a conversion's when the statement
// is parsed; a column's or a variable's only when the engine places the statement (from the
// table the column belongs to, or the variable's declaration); an operator's from its
// operands'. A null OperandTypePtr: nothing tells.
struct OperandType;
using OperandTypePtr = std::shared_ptr<const OperandType>;
struct OperandType
{
    enum Kind { Known, Column, Variable, Operator };
    Kind kind = Known;
    TsqlType type;        // Known
    bool literal = false; // Known: written as a literal (`value` holds a whole number's)
    qint64 value = 0;
    int digits = 0;    // a whole-number literal's digits as written
    QString qualifier; // Column: the table or alias named before it, or empty
    QString name;      // Column, Variable: its name; Operator: + - * / % negate sum avg min max single (a sub-select's value) case isnull
    OperandTypePtr left, right;
};

// SQL that is written one of several ways, chosen when the statement is placed and its
// operands' types are known: a native SQLite operator where SQLite's answer is T-SQL's (so
// that an index can serve it), a T-SQL function where it is not. Each form is the text
// before, between and after the operands, so the operands are written once whatever the
// choice. `rule` names how the engine chooses (EngineTypes.cpp); `fallback` is the form when
// the types are not known.
struct TypedForm
{
    QString rule;
    QList<OperandTypePtr> operands;
    QList<QList<SqlText>> forms; // each: operands.size() + 1 parts
    int fallback = 0;
    // "result", "shown result": the types of every value of its column (its own among them), one list shared
    // by all of them.
    std::shared_ptr<const QList<OperandTypePtr>> values;
};

// DATALENGTH's typed forms after its first three, one for each size a type of fixed size
// takes (a real's 4 bytes, a datetime's 8), in this order.
inline constexpr int DataLengthFixedSizes[] = {1, 2, 4, 8};

struct ColumnDefinition
{
    QString name;
    TsqlType type;
    bool identity = false;
    qint64 identitySeed = 1;
    qint64 identityIncrement = 1;
    bool notNull = false;
    bool primaryKey = false;
    bool unique = false;
    bool hasDefault = false;
    QString defaultName; // CONSTRAINT name of the default, kept so that it can be dropped
    SqlText defaultValue;
};

struct ProcedureParameter
{
    QString name; // lower case, with "@"
    TsqlType type;
    bool hasDefault = false;
    SqlText defaultValue;
    bool output = false;
};

struct ExecArgument
{
    QString parameter; // "@p" when passed by name, lower case
    SqlText value;     // empty for DEFAULT
    QString variable;  // the caller's variable for OUTPUT
    bool output = false;
    bool isDefault = false;
};

struct TsqlNode;
using TsqlNodePtr = std::shared_ptr<const TsqlNode>;

struct TsqlNode
{
    enum Kind {
        Query,        // sql returns rows
        Change,       // sql changes rows (INSERT, UPDATE, DELETE); counts them
        Definition,   // sql changes the schema (CREATE INDEX, DROP ..., CREATE VIEW)
        SelectAssign, // sql's rows go into `variables`, row by row where `flag` (its items read variables)
        SelectInto,   // sql's rows go into the new table `object`
        CreateTable,
        AlterTableAdd,
        AlterColumn,
        AlterConstraint, // name: "default" (columns[0]), "key" (constraintSql[0]) or "drop" (names[0])
        DropTable,
        TriggerSwitch, // ALTER TABLE t ENABLE|DISABLE TRIGGER ...
        Truncate,
        If,    // sql = condition; children: then [, else]
        While, // sql = condition; children: body
        Block,
        Break,
        Continue,
        Declare,     // declarations
        SetVariable, // variables[0] = sql
        SetOption,   // option name in `name`, `flag` = ON; LOCK_TIMEOUT's milliseconds in `source`
        Print,
        Return,      // sql may be empty
        Exec,        // object = procedure, arguments, variables[0] = return value's variable
        ExecDynamic, // sql = the text to run; arguments for sp_executesql
        InsertExec,  // object = table, columns, children[0] = the Exec
        Use,
        BeginTran, // sql = the transaction's name as a text, when it is given one
        CommitTran,
        RollbackTran, // sql = the name it rolls back to, when given
        CreateProcedure, // object, parameters, children = body, source = definition text
        DropProcedure,
        CreateTrigger, // object = trigger, table, events, children = body
        DropTrigger,
        RaiseError, // sql = message; values = severity, state, the message's arguments
        Nothing,    // accepted and without effect (GRANT, RECONFIGURE, CHECKPOINT)
        Admin,
        DeclareCursor, // name, sql = the cursor's query
        OpenCursor,    // name
        FetchCursor,   // name, variables = INTO
        CloseCursor,   // name
        DeallocateCursor,
    };
    Kind kind = Nothing;
    QString text;
    int line = 1;
    SqlText sql;
    QStringList variables;
    QList<TsqlNodePtr> children;
    ObjectName object;
    ObjectName table;
    QList<ColumnDefinition> columns;
    QStringList constraintSql;    // PRIMARY KEY (...), UNIQUE (...)
    QList<ObjectName> objects;    // DROP TABLE a, b
    QList<TsqlType> types;        // Declare: one per variable
    QList<SqlText> initialValues; // Declare: empty when none
    QList<SqlText> values;        // RaiseError: severity, state, arguments
    QList<ProcedureParameter> parameters;
    QList<ExecArgument> arguments;
    QStringList names; // INSERT columns; trigger events; trigger names
    QString name;
    QString source;
    bool flag = false;
    std::optional<AdminStatement> admin;
    // A statement compiled from the form of the first one of its shape (an INSERT ... VALUES
    // with other literals): that statement, whose `sql` this one shares as it is, the Text
    // pieces that hold the literals there, and this one's own literals for them. Read a
    // statement's own SQL with ownSql(); the engine reuses what it made of the model.
    TsqlNodePtr model;
    QList<int> modelLiterals;
    QStringList ownLiterals;
    SqlText ownSql() const;
};

// Compiles one statement (the tokens of a range the splitter found). `markers` counts the
// "?" markers met so far in the batch, so that each is bound to its own parameter.
TsqlNodePtr ParseStatement(const QString& batch, const QList<Token>& tokens, int begin, int end, int& markers, bool firstInBatch);

// A name quoted for SQLite ("x"), and a text as an SQL literal ('x'), quotes doubled.
QString QuoteName(const QString& name);
QString QuoteText(const QString& value);

// Parses a T-SQL type name such as "varchar(80)" or "decimal(18,2)".
TsqlType ParseType(const QString& text);

} // namespace sqlsrv
