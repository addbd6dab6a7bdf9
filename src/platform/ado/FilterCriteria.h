// The criteria of Recordset.Filter, parsed once against the recordset's columns and then
// tested row by row. ADO's syntax: clauses "Field op value" with op one of = <> < > <= >=
// LIKE, the field bare or in [brackets], the value a number, a text in '...' ('' for a
// quote), a date or text in #...#, or NULL (with = and <> only); clauses joined by AND and
// OR, AND binding first, grouped with parentheses, except that a group holding OR may not
// be joined to another clause by AND. LIKE takes * or % at the end or at both ends.
// The value is taken as the field's type: numbers compare as numbers, dates as dates and
// texts without regard to case. A malformed criterion raises 3001, an unknown field 3265.
#pragma once

#include "ado/Provider.h"

#include <QDateTime>
#include <vector>

namespace ado {

class FilterCriteria
{
public:
    FilterCriteria(const QString& criteria, const QVector<Column>& columns);
    bool Matches(const QVector<QVariant>& row) const;

    enum class Operator { Equal, NotEqual, Less, Greater, LessOrEqual, GreaterOrEqual, Like };
    enum class Comparison { Number, Date, Text };

private:
    friend class FilterParser;

    struct Clause
    {
        int column = -1;
        Operator op = Operator::Equal;
        Comparison comparison = Comparison::Text;
        bool isNull = false; // "= NULL" / "<> NULL"
        QString number; // as written in the criteria
        QDateTime date;
        QString text; // for LIKE: the pattern without its wildcards
        bool leadingWildcard = false;
        bool trailingWildcard = false;
    };

    struct Node
    {
        enum Kind { Leaf, All, Any } kind = Leaf;
        Clause clause;
        std::vector<Node> children;
    };

    static bool Evaluate(const Node& node, const QVector<QVariant>& row);
    static bool Test(const Clause& clause, const QVariant& value);

    Node m_root;
};

} // namespace ado
