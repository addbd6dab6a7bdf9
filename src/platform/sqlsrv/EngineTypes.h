// Placing a statement's typed forms (TypedForm in Parser.h): the T-SQL type of each operand
// as the statement's tables and the session's variables give it now, and the form each rule
// chooses from those types — SQLite's own operator where its answer is T-SQL's, so that an
// index can serve a comparison and arithmetic costs no function call, a T-SQL function where
// it is not. One Placement serves one rendering of a statement.
#pragma once

#include "sqlsrv/EnginePrivate.h"

#include <optional>

namespace sqlsrv {

class Placement
{
public:
    // With `typed` false every form is its fallback (a view's text, which outlives the
    // column types it would be chosen by).
    Placement(Engine::Private& engine, const SqlText& statement, bool typed);
    // The text a Choice piece stands for.
    const SqlText& part(const SqlPiece& choice);

    // A value's type as far as it is known, and for integers the range its values keep to.
    struct Resolved
    {
        TsqlType type;
        __int128 low = 0;
        __int128 high = 0;
    };
    std::optional<Resolved> resolve(const OperandTypePtr& type);
    // Whether a value of type `value` is already what a column of type `column` holds
    // (the same type, length, precision and scale), so that writing it needs no conversion.
    bool holdsAlready(const OperandTypePtr& value, const TsqlType& column);
    bool typed() const { return m_typed; }
    // Whether no table of the statement has a column of that name, as far as their columns
    // are known (a derived or system table's are not).
    bool lacksColumn(const QString& name);

private:
    struct Source
    {
        QString alias;                                  // lower case
        QString name;                                   // the table's own name, lower case
        std::optional<QHash<QString, QString>> columns; // none: not known (a system or derived table)
    };
    int choose(const TypedForm& form);
    const SqlText& replacementPart(const TypedForm& form, int part);
    const SqlText& resultPart(const TypedForm& form, int part);
    // `shown`: the values are shown as the column (a CASE's or COALESCE's results), so exact
    // numbers of several precisions, scales or kinds take one type, as those of several
    // classes do.
    std::optional<TsqlType> resultType(const QList<OperandTypePtr>& values, bool shown);
    QString convertedLiteral(const TsqlType& type, const SqlText& literal);
    static std::optional<TsqlType> CommonType(const QList<TsqlType>& types);
    int chooseComparison(const OperandTypePtr& left, const OperandTypePtr& right);
    int chooseArithmetic(const TypedForm& form);
    std::optional<Resolved> resolveOperator(const OperandType& type);
    std::optional<TsqlType> columnType(const OperandType& column);
    const QList<Source>& sources();

    Engine::Private& m_engine;
    const SqlText& m_statement;
    bool m_typed;
    std::optional<QList<Source>> m_sources;
    QHash<const TypedForm*, int> m_chosen;
    QHash<const TypedForm*, QList<SqlText>> m_written; // forms written for the types found
    QHash<const QList<OperandTypePtr>*, std::optional<TsqlType>> m_resultTypes; // by a column's values
    QHash<QString, QString> m_literals; // a literal's conversion, by the conversion's text
};

} // namespace sqlsrv
