// How the engine chooses the form of typed SQL when it places a statement. A column's type
// comes from the table its qualifier names (an alias or the table's name) or, unqualified,
// from the statement's tables that have a column of that name, when they all agree; a
// derived table, a system table or a table whose columns cannot be read leaves it unknown.
// An unknown type always gives the form the statement would have without types.
#include "sqlsrv/EngineTypes.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace sqlsrv {

namespace {

enum class Class { Other, Integer, Exact, Float, Text, Date };

// (Asked for every value placed, so compared in place rather than looked up.)
Class ClassOf(const TsqlType& type)
{
    const QStringView name = type.name;
    if (name == u"int" || name == u"bigint" || name == u"smallint" || name == u"tinyint")
        return Class::Integer;
    if (name == u"varchar" || name == u"nvarchar" || name == u"char" || name == u"nchar" || name == u"text"
        || name == u"ntext" || name == u"sysname")
        return Class::Text;
    if (name == u"decimal" || name == u"numeric" || name == u"money" || name == u"smallmoney")
        return Class::Exact;
    if (name == u"datetime" || name == u"smalldatetime" || name == u"date")
        return Class::Date;
    if (name == u"float" || name == u"real")
        return Class::Float;
    return Class::Other;
}

// A datetime or smalldatetime: a count of days since 1900-01-01 where it meets a number.
bool IsDateTime(const TsqlType& type)
{
    return type.name == u"datetime"_s || type.name == u"smalldatetime"_s;
}

// Whether "+" or "-" of values of these types adds or subtracts two datetimes: a datetime
// or smalldatetime beside another, or beside a text that becomes one.
bool DatesAddedOrSubtracted(const TsqlType& left, const TsqlType& right)
{
    return (IsDateTime(left) && (IsDateTime(right) || ClassOf(right) == Class::Text))
           || (IsDateTime(right) && ClassOf(left) == Class::Text);
}

// The opening of a value's conversion to the type, up to the value.
QString ConversionTo(const TsqlType& type)
{
    return u"tsql_convert("_s + QuoteText(type.declaration()) + u", "_s;
}

TsqlType Named(const QString& name)
{
    TsqlType type;
    type.name = name;
    return type;
}

bool IsUnicode(const TsqlType& text)
{
    return text.name.startsWith(u'n') || text.name == u"sysname"_s;
}

// The most characters a text type that is not max holds.
int TextLimit(const TsqlType& text)
{
    return IsUnicode(text) ? 4000 : 8000;
}

bool IsMaxText(const TsqlType& text)
{
    return text.length == -2 || text.length > TextLimit(text) || text.name == u"text"_s || text.name == u"ntext"_s;
}

// Two texts joined: nvarchar when either is Unicode, max when either is, else as long as
// both together up to the type's limit (-1 where a length is not known).
TsqlType Joined(const TsqlType& a, const TsqlType& b)
{
    TsqlType joined = Named(IsUnicode(a) || IsUnicode(b) ? u"nvarchar"_s : u"varchar"_s);
    if (IsMaxText(a) || IsMaxText(b))
        joined.length = -2;
    else if (a.length > 0 && b.length > 0)
        joined.length = std::min(a.length + b.length, TextLimit(joined));
    return joined;
}

// The bytes a value of the type takes whatever the value, 0 where that varies.
int FixedSize(const TsqlType& type)
{
    static const QHash<QString, int> sizes = {{u"tinyint"_s, 1},    {u"bit"_s, 1},  {u"smallint"_s, 2},      {u"int"_s, 4},
                                              {u"bigint"_s, 8},     {u"real"_s, 4}, {u"smalldatetime"_s, 4}, {u"datetime"_s, 8},
                                              {u"smallmoney"_s, 4}, {u"money"_s, 8}};
    if (type.name == u"float"_s)
        return type.precision > 0 && type.precision <= 24 ? 4 : 8; // float(1) to float(24) is a real
    return sizes.value(type.name);
}

// The integer types from the narrowest; an operation on two of them has the wider one's type.
const QStringList& IntegerTypes()
{
    static const QStringList types = {u"tinyint"_s, u"smallint"_s, u"int"_s, u"bigint"_s};
    return types;
}

QString WiderInteger(const TsqlType& a, const TsqlType& b)
{
    return IntegerTypes().at(qMax(IntegerTypes().indexOf(a.name), IntegerTypes().indexOf(b.name)));
}

std::pair<__int128, __int128> RangeOf(QStringView integerType)
{
    if (integerType == u"tinyint")
        return {0, 255};
    if (integerType == u"smallint")
        return {-32768, 32767};
    if (integerType == u"int")
        return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
}

Placement::Resolved Ranged(const TsqlType& type)
{
    Placement::Resolved resolved{type};
    if (ClassOf(type) == Class::Integer)
        std::tie(resolved.low, resolved.high) = RangeOf(type.name);
    return resolved;
}

// An exact number's type whose precision and scale are known (money's always are).
bool IsExactOfKnownWidth(const TsqlType& type)
{
    return ClassOf(type) == Class::Exact && (type.name.endsWith(u"money"_s) || (type.precision > 0 && type.scale >= 0));
}

// Whether a value of one exact number's type shows as one of the other does (the same kind
// and scale), so that it needs no conversion to it.
bool SameExactType(const TsqlType& a, const TsqlType& b)
{
    const auto kind = [](const TsqlType& t) { return t.name == u"numeric"_s ? u"decimal"_s : t.name; };
    return ClassOf(a) != Class::Exact || ClassOf(b) != Class::Exact
           || (kind(a) == kind(b) && (a.name.endsWith(u"money"_s) || a.scale == b.scale));
}

bool IsSystemTable(const ObjectName& object)
{
    static const QStringList system = {u"sysobjects"_s, u"sysfiles"_s, u"syscolumns"_s, u"sysindexes"_s, u"sysdatabases"_s};
    return system.contains(object.name.toLower()) || object.owner.compare(u"information_schema"_s, Qt::CaseInsensitive) == 0;
}

} // namespace

Placement::Placement(Engine::Private& engine, const SqlText& statement, bool typed)
    : m_engine(engine), m_statement(statement), m_typed(typed)
{
}

const SqlText& Placement::part(const SqlPiece& choice)
{
    const TypedForm& form = *choice.form;
    if (form.rule == u"isnull"_s)
        return replacementPart(form, choice.part);
    if (form.rule == u"result"_s || form.rule == u"shown result"_s)
        return resultPart(form, choice.part);
    auto chosen = m_chosen.constFind(&form);
    if (chosen == m_chosen.cend()) {
        int index = m_typed ? choose(form) : -1;
        if (index < 0 || index >= form.forms.size())
            index = form.fallback;
        chosen = m_chosen.insert(&form, index);
    }
    return form.forms.at(*chosen).at(choice.part);
}

// ISNULL's result has its first argument's type: the replacement is converted to it where
// that type is known in full (a column's, a variable's, a literal's or a conversion's; of an
// operator's only a whole number's or a float's) and the replacement is not of it already.
// A literal (the form's second) is written converted, as a literal again, so that no row
// converts it; one that does not convert is converted where a row needs it, which fails then.
const SqlText& Placement::replacementPart(const TypedForm& form, int part)
{
    auto written = m_written.constFind(&form);
    if (written == m_written.cend()) {
        QList<SqlText> parts = form.forms.at(0);
        const OperandTypePtr& value = form.operands.at(0);
        const auto type = m_typed ? resolve(value) : std::nullopt;
        const Class kind = type ? ClassOf(type->type) : Class::Other;
        const bool full = type && (value->kind != OperandType::Operator || kind == Class::Integer || kind == Class::Float);
        if (full && !type->type.name.isEmpty() && !holdsAlready(form.operands.at(1), type->type)) {
            const QString convert = ConversionTo(type->type);
            if (form.forms.size() == 1)
                parts = {parts.at(0), SqlText(u", "_s + convert), SqlText(u"))"_s)};
            else
                parts = {parts.at(0), SqlText(u", "_s + convertedLiteral(type->type, form.forms.at(1).at(0)) + u')')};
        }
        written = m_written.insert(&form, parts);
    }
    return written->at(part);
}

// A value of a result column (a UNION's branch, an IN sub-select's column or the value
// compared with it, an IN list's value and items, a simple CASE's value and WHEN values, a
// CASE's or COALESCE's results) in the column's type, where it is a number of another kind
// than that type or a text beside numbers: SQLite would never find an integer or a float
// equal to an exact number's text, and SQL Server converts the text (245 or 8114 when it is
// no number).
const SqlText& Placement::resultPart(const TypedForm& form, int part)
{
    auto written = m_written.constFind(&form);
    if (written == m_written.cend()) {
        QList<SqlText> parts = form.forms.at(0);
        const auto own = m_typed && form.values && form.values->size() > 1 ? resolve(form.operands.at(0)) : std::nullopt;
        const bool shown = form.rule == u"shown result"_s;
        const auto type = own ? resultType(*form.values, shown) : std::nullopt;
        if (type && (ClassOf(*type) != ClassOf(own->type) || (shown && !SameExactType(*type, own->type)))) {
            // An exact number as a column holds it: text affinity (a whole number beside it
            // becomes text) and the collation that compares it by value.
            const bool exact = ClassOf(*type) == Class::Exact;
            if (parts.size() == 1) {
                const QString literal = convertedLiteral(*type, parts.at(0));
                parts = {SqlText(exact ? u"(CAST("_s + literal + u" AS TEXT) COLLATE tsql)"_s : literal)};
            } else {
                const QString convert = ConversionTo(*type);
                parts = {SqlText(exact ? u"(CAST("_s + convert : QString(u'(' + convert)),
                         SqlText(exact ? u") AS TEXT) COLLATE tsql)"_s : u"))"_s)};
            }
        }
        written = m_written.insert(&form, parts);
    }
    return written->at(part);
}

// A literal (one piece of text) converted to `type`: as a literal of the converted value
// where it converts, so that no row converts it again (a statement of many converts none per
// item); else the conversion, which fails where the value is needed.
QString Placement::convertedLiteral(const TsqlType& type, const SqlText& literal)
{
    const QString convert = ConversionTo(type) + literal.pieces().at(0).text + u')';
    auto known = m_literals.constFind(convert);
    if (known == m_literals.cend())
        known = m_literals.insert(convert, m_engine.constantSql(u"SELECT "_s + convert).value_or(convert));
    return *known;
}

// The type of a result column whose values are of several kinds, none where one is not
// known or all are of one kind; worked out once for all the values of the column.
std::optional<TsqlType> Placement::resultType(const QList<OperandTypePtr>& values, bool shown)
{
    if (const auto known = m_resultTypes.constFind(&values); known != m_resultTypes.cend())
        return *known;
    QList<TsqlType> types;
    for (const OperandTypePtr& value : values) {
        const auto resolved = resolve(value);
        if (!resolved) {
            types.clear();
            break;
        }
        types.append(resolved->type);
    }
    std::optional<TsqlType> type;
    if (std::any_of(types.cbegin(), types.cend(), [&](const TsqlType& t) { return ClassOf(t) != ClassOf(types.first()); }))
        type = CommonType(types);
    else if (shown && !types.isEmpty() && std::all_of(types.cbegin(), types.cend(), IsExactOfKnownWidth)
             && std::any_of(types.cbegin(), types.cend(), [&](const TsqlType& t) { return !SameExactType(t, types.first()); }))
        type = CommonType(types);
    m_resultTypes.insert(&values, type);
    return type;
}

// The type values of several types take together by T-SQL's precedence, among numbers and
// texts beside them: float, then real, then an exact number (decimal wide enough for every
// value, else money, else smallmoney), then the widest whole number; a text takes the
// numbers' type. None for other types or texts alone.
std::optional<TsqlType> Placement::CommonType(const QList<TsqlType>& all)
{
    QList<TsqlType> types;
    for (const TsqlType& t : all) {
        const Class kind = ClassOf(t);
        if (kind != Class::Integer && kind != Class::Exact && kind != Class::Float && kind != Class::Text && kind != Class::Date)
            return std::nullopt;
        if (kind != Class::Text)
            types.append(t);
    }
    if (types.isEmpty())
        return std::nullopt;
    const auto any = [&](auto test) { return std::any_of(types.cbegin(), types.cend(), test); };
    // Datetimes beside texts: the texts become the highest of them (numbers are not taken).
    if (any([](const TsqlType& t) { return ClassOf(t) == Class::Date; })) {
        if (any([](const TsqlType& t) { return ClassOf(t) != Class::Date; }))
            return std::nullopt;
        for (const QString& name : {u"datetime"_s, u"smalldatetime"_s})
            if (any([&](const TsqlType& t) { return t.name == name; }))
                return Named(name);
        return Named(u"date"_s);
    }
    if (any([](const TsqlType& t) { return ClassOf(t) == Class::Float; }))
        return Named(any([](const TsqlType& t) { return t.name == u"float"_s; }) ? u"float"_s : u"real"_s);
    if (!any([](const TsqlType& t) { return ClassOf(t) == Class::Exact; })) {
        QString widest = types.first().name;
        for (const TsqlType& t : std::as_const(types))
            widest = WiderInteger(Named(widest), t);
        return Named(widest);
    }
    if (!any([](const TsqlType& t) { return t.name == u"decimal"_s || t.name == u"numeric"_s; }))
        return Named(any([](const TsqlType& t) { return t.name == u"money"_s; }) ? u"money"_s : u"smallmoney"_s);
    // Whole digits and scale: a whole number's by its range, money's as decimal(19,4)'s.
    static const QHash<QString, int> whole = {{u"tinyint"_s, 3},  {u"smallint"_s, 5}, {u"int"_s, 10},
                                              {u"bigint"_s, 19},  {u"money"_s, 15},   {u"smallmoney"_s, 6}};
    // A decimal of a width not known (an operator's) takes whole numbers as decimal(19,0).
    int digits = 0, scale = 0;
    for (const TsqlType& t : std::as_const(types)) {
        const bool declared = t.name == u"decimal"_s || t.name == u"numeric"_s;
        if (declared && (t.precision < 0 || t.scale < 0)) {
            digits = 19;
            scale = 0;
            break;
        }
        digits = qMax(digits, declared ? t.precision - t.scale : whole.value(t.name));
        scale = qMax(scale, declared ? t.scale : t.name.endsWith(u"money"_s) ? 4 : 0);
    }
    TsqlType type = Named(u"decimal"_s);
    type.scale = qMin(scale, 38);
    type.precision = qMin(digits + scale, 38);
    return type;
}

int Placement::choose(const TypedForm& form)
{
    if (form.rule == u"compare"_s)
        return chooseComparison(form.operands.at(0), form.operands.at(1));
    if (form.rule == u"between"_s) {
        // Native only where both of its comparisons are; a float between bounds of which one
        // is an exact number and neither is text, with both bounds made floats.
        const int low = chooseComparison(form.operands.at(0), form.operands.at(1));
        const int high = chooseComparison(form.operands.at(0), form.operands.at(2));
        if ((low == 2 || high == 2) && (low == 0 || low == 2) && (high == 0 || high == 2))
            return 2;
        return low < 0 || high < 0 ? -1 : qMax(qMin(low, 1), qMin(high, 1));
    }
    if (form.rule.size() == 1)
        return chooseArithmetic(form);
    const auto operand = resolve(form.operands.value(0));
    if (!operand)
        return -1;
    const Class kind = ClassOf(operand->type);
    if (form.rule == u"whole divisor"_s) // written as a decimal beside a decimal or numeric
        return operand->type.name == u"decimal"_s || operand->type.name == u"numeric"_s ? 1 : 0;
    if (form.rule == u"datalength"_s) {
        // Two bytes a character for Unicode text; a type of fixed size its size; any other
        // value counts as it is.
        if (kind == Class::Text)
            return IsUnicode(operand->type) ? 0 : 1;
        const int* sizes = std::begin(DataLengthFixedSizes);
        const int* size = std::find(sizes, std::end(DataLengthFixedSizes), FixedSize(operand->type));
        return size == std::end(DataLengthFixedSizes) ? 1 : 3 + int(size - sizes);
    }
    if (form.rule == u"days"_s) // a datetime made a number counts its days
        return IsDateTime(operand->type) ? 1 : 0;
    if (form.rule == u"sum"_s) // SUM of tinyint, smallint and int is an int
        return kind == Class::Integer && operand->type.name != u"bigint"_s ? 0 : -1;
    if (form.rule == u"replicate"_s) {
        // 0: 8,000 characters (varchar, and numbers and dates, which become varchar); 1: 4,000
        // (Unicode); a max type, or a text whose length is not known, keeps no type's bound.
        const TsqlType& type = operand->type;
        if (kind != Class::Text)
            return kind == Class::Other ? -1 : 0;
        if (type.name == u"sysname"_s)
            return 1;
        if (type.length < 0 || type.name.endsWith(u"text"_s))
            return -1;
        return type.name.startsWith(u'n') ? 1 : 0;
    }
    return -1;
}

// 0: SQLite compares (same kinds of value, whose stored forms order as T-SQL's values do);
// 1: tsql_compare, where T-SQL converts one operand first (a text compared with a number
// becomes the number, 245 when it is none; an integer beside an exact number becomes one);
// 2, 3: SQLite compares a float with an exact number made a float (the right, the left).
int Placement::chooseComparison(const OperandTypePtr& leftOperand, const OperandTypePtr& rightOperand)
{
    const auto left = resolve(leftOperand);
    const auto right = resolve(rightOperand);
    // A float beside a value of a type not known (a sub-select's) is compared by value: that
    // value may be an exact number, which SQLite would order after every float.
    if (!left || !right)
        return (left && ClassOf(left->type) == Class::Float) || (right && ClassOf(right->type) == Class::Float) ? 1 : -1;
    const OperandType& leftType = *leftOperand;
    const OperandType& rightType = *rightOperand;
    const Class a = ClassOf(left->type);
    const Class b = ClassOf(right->type);
    if (a == Class::Other || b == Class::Other)
        return -1;
    const auto numeric = [](Class c) { return c == Class::Integer || c == Class::Exact || c == Class::Float; };
    if (a == b || (numeric(a) && numeric(b) && a != Class::Exact && b != Class::Exact))
        return 0;
    if (a == Class::Float && b == Class::Exact)
        return 2;
    if (a == Class::Exact && b == Class::Float)
        return 3;
    const auto literal = [](const OperandType& t) { return t.kind == OperandType::Known && t.literal; };
    if ((a == Class::Text && !literal(leftType) && numeric(b)) || (b == Class::Text && !literal(rightType) && numeric(a)))
        return 1;
    if (numeric(a) && numeric(b)) {
        // An exact column beside any other number takes it by its text affinity and compares
        // it by value in its collation; two columns do not meet that way.
        const bool leftColumn = leftType.kind == OperandType::Column;
        const bool rightColumn = rightType.kind == OperandType::Column;
        if ((a == Class::Exact && leftColumn && !rightColumn) || (b == Class::Exact && rightColumn && !leftColumn))
            return -1;
        return 1;
    }
    return -1;
}

// 0: SQLite's operator, where the result cannot leave its T-SQL type's range; 1-4: SQLite's
// operator checked against int, bigint, smallint or tinyint (8115 or 220 past it; SQLite
// turns a 64-bit overflow into a float, which the check takes as overflow too).
int Placement::chooseArithmetic(const TypedForm& form)
{
    const auto left = resolve(form.operands.at(0));
    const auto right = resolve(form.operands.at(1));
    const QChar op = form.rule.at(0);
    if (left && right && (op == u'+' || op == u'-') && DatesAddedOrSubtracted(left->type, right->type))
        return int(form.forms.size()) - 1;
    if (left && right && op == u'+' && ClassOf(left->type) == Class::Text && ClassOf(right->type) == Class::Text) {
        // 6, 7: two texts of which neither is max are cut at 8,000 bytes (4,000 characters
        // when either is Unicode), where what they may hold together could pass that.
        const TsqlType joined = Joined(left->type, right->type);
        if (joined.length == -2 || (joined.length > 0 && joined.length < TextLimit(joined)))
            return -1;
        return IsUnicode(joined) ? 7 : 6;
    }
    if (!left || !right || ClassOf(left->type) != Class::Integer || ClassOf(right->type) != Class::Integer)
        return -1;
    if (op == u'/' || op == u'%') {
        // Native only by a constant SQLite cannot fail on: by zero it gives NULL, not 8134.
        const OperandType& divisor = *form.operands.at(1);
        const bool constant = divisor.kind == OperandType::Known && divisor.literal && divisor.value != 0
                              && (op == u'%' || divisor.value != -1);
        return constant ? 0 : -1;
    }
    const QString type = WiderInteger(left->type, right->type);
    const auto [low, high] = RangeOf(type);
    __int128 least = 0, most = 0;
    if (op == u'+') {
        least = left->low + right->low;
        most = left->high + right->high;
    } else if (op == u'-') {
        least = left->low - right->high;
        most = left->high - right->low;
    } else {
        const __int128 products[] = {left->low * right->low, left->low * right->high, left->high * right->low,
                                     left->high * right->high};
        least = *std::min_element(std::begin(products), std::end(products));
        most = *std::max_element(std::begin(products), std::end(products));
    }
    if (least >= low && most <= high)
        return 0;
    static const QStringList checked = {u"int"_s, u"bigint"_s, u"smallint"_s, u"tinyint"_s};
    return int(checked.indexOf(type)) + 1;
}

std::optional<Placement::Resolved> Placement::resolve(const OperandTypePtr& type)
{
    if (!type)
        return std::nullopt;
    switch (type->kind) {
    case OperandType::Known: {
        Resolved resolved = Ranged(type->type);
        if (type->literal && ClassOf(type->type) == Class::Integer) {
            // Any literal of its sign and digits: statements that differ only in such
            // literals may share one compiled form (an INSERT's rows). Leading zeros count
            // among the digits written, but no whole-number literal reaches 10^19.
            __int128 bound = 1;
            for (int i = 0; i < std::min(type->digits, 19); ++i)
                bound *= 10;
            resolved.low = type->value < 0 ? 1 - bound : 0;
            resolved.high = type->value < 0 ? 0 : bound - 1;
        }
        return resolved;
    }
    case OperandType::Column: {
        const auto column = columnType(*type);
        if (!column)
            return std::nullopt;
        return Ranged(*column);
    }
    case OperandType::Variable: {
        const auto found = m_engine.types.constFind(type->name);
        if (found == m_engine.types.cend() || found->name.isEmpty())
            return std::nullopt;
        return Ranged(*found);
    }
    case OperandType::Operator: return resolveOperator(*type);
    }
    return std::nullopt;
}

std::optional<Placement::Resolved> Placement::resolveOperator(const OperandType& type)
{
    const auto left = resolve(type.left);
    if (!left)
        return std::nullopt;
    const Class a = ClassOf(left->type);
    const QString& op = type.name;
    if (op == u"replicate"_s) { // a text of its type's most characters, unless it is max
        TsqlType result = Named(a == Class::Text && IsUnicode(left->type) ? u"nvarchar"_s : u"varchar"_s);
        result.length = a == Class::Text && IsMaxText(left->type) ? -2 : TextLimit(result);
        return Ranged(result);
    }
    if (op == u"negate"_s || op == u"min"_s || op == u"max"_s || op == u"single"_s)
        return a == Class::Other ? std::nullopt : std::optional<Resolved>(Ranged(left->type));
    // ISNULL's, where its replacement is converted to it (see replacementPart).
    if (op == u"isnull"_s)
        return type.left->kind != OperandType::Operator || a == Class::Integer || a == Class::Float
                   ? std::optional<Resolved>(Ranged(left->type))
                   : std::nullopt;
    if (op == u"sum"_s || op == u"avg"_s) {
        if (a == Class::Integer)
            return Ranged(Named(left->type.name == u"bigint"_s ? u"bigint"_s : u"int"_s));
        if (a == Class::Exact)
            return Ranged(Named(left->type.name.endsWith(u"money"_s) ? u"money"_s : u"decimal"_s));
        return a == Class::Float ? std::optional<Resolved>(Ranged(Named(u"float"_s))) : std::nullopt;
    }
    const auto right = resolve(type.right);
    if (!right)
        return std::nullopt;
    const Class b = ClassOf(right->type);
    // A CASE's results take one number type by precedence; texts alone keep none (they have
    // lost their column's collation).
    if (op == u"case"_s) {
        const auto common = CommonType({left->type, right->type});
        return common ? std::optional<Resolved>(Ranged(*common)) : std::nullopt;
    }
    const auto numeric = [](Class c) { return c == Class::Integer || c == Class::Exact || c == Class::Float; };
    if (a == Class::Integer && b == Class::Integer)
        return Ranged(Named(WiderInteger(left->type, right->type)));
    if (a == Class::Text && b == Class::Text && op == u"+"_s)
        return Ranged(Joined(left->type, right->type));
    if ((a == Class::Date && numeric(b) && (op == u"+"_s || op == u"-"_s)) || (b == Class::Date && numeric(a) && op == u"+"_s)
        || ((op == u"+"_s || op == u"-"_s) && DatesAddedOrSubtracted(left->type, right->type)))
        return Ranged(Named(u"datetime"_s));
    if (a == Class::Text && numeric(b)) // the text becomes the number
        return Ranged(right->type);
    if (b == Class::Text && numeric(a))
        return Ranged(left->type);
    if (!numeric(a) || !numeric(b))
        return std::nullopt;
    if (a == Class::Float || b == Class::Float)
        return Ranged(Named(u"float"_s));
    const bool money = left->type.name.endsWith(u"money"_s) || right->type.name.endsWith(u"money"_s);
    return Ranged(Named(money ? u"money"_s : u"decimal"_s));
}

bool Placement::holdsAlready(const OperandTypePtr& value, const TsqlType& column)
{
    if (!value || !m_typed || column.name.isEmpty())
        return false;
    // ISNULL's replacement is made its first argument's type: it holds what that holds.
    if (value->kind == OperandType::Operator && value->name == u"isnull"_s)
        return holdsAlready(value->left, column);
    const auto resolved = resolve(value);
    if (!resolved)
        return false;
    const TsqlType& type = resolved->type;
    // A variable's value is bound as the session holds it, which only for integers is
    // certainly the column's stored form.
    if (value->kind == OperandType::Variable && ClassOf(type) != Class::Integer)
        return false;
    // An exact literal or computed value is written through the conversion (it keeps its own
    // precision); a column's value of the column's own type keeps its stored bytes.
    if (ClassOf(type) == Class::Exact && value->kind != OperandType::Column)
        return false;
    // A float column's value may be an earlier build's exact text, made a float on writing.
    if (ClassOf(type) == Class::Float && value->kind == OperandType::Column)
        return false;
    // A literal or a computed integer by the range of its values; anything else by its type.
    if (ClassOf(type) == Class::Integer && ClassOf(column) == Class::Integer && value->kind != OperandType::Column)
        return resolved->low >= RangeOf(column.name).first && resolved->high <= RangeOf(column.name).second;
    return Engine::Private::KeepsStoredForm(column, type);
}

const QList<Placement::Source>& Placement::sources()
{
    if (m_sources)
        return *m_sources;
    m_sources.emplace();
    for (const SqlPiece& piece : m_statement.pieces()) {
        Source source;
        if (piece.kind == SqlPiece::DerivedTable) {
            source.alias = piece.text.toLower();
            if (!piece.columns.isEmpty()) { // of types not known
                source.columns.emplace();
                for (const QString& column : piece.columns)
                    source.columns->insert(column, QString());
            }
        } else if (piece.kind == SqlPiece::Table) {
            source.name = piece.object.name.toLower();
            source.alias = piece.text.isEmpty() ? source.name : piece.text.toLower();
            if (!IsSystemTable(piece.object)) {
                try {
                    QHash<QString, QString> columns = m_engine.columnTypes(piece.object);
                    if (!columns.isEmpty())
                        source.columns = columns;
                } catch (const SqlError&) {
                    // its own error comes when the table is placed
                }
            }
        } else {
            continue;
        }
        m_sources->append(source);
    }
    return *m_sources;
}

bool Placement::lacksColumn(const QString& name)
{
    const QString lower = name.toLower();
    return std::all_of(sources().cbegin(), sources().cend(),
                       [&](const Source& source) { return source.columns && !source.columns->contains(lower); });
}

std::optional<TsqlType> Placement::columnType(const OperandType& column)
{
    const QString name = column.name.toLower();
    const QString qualifier = column.qualifier.toLower();
    QList<const Source*> candidates;
    for (const Source& source : sources())
        if (qualifier.isEmpty() || source.alias == qualifier)
            candidates.append(&source);
    if (!qualifier.isEmpty() && candidates.isEmpty())
        for (const Source& source : sources())
            if (source.name == qualifier)
                candidates.append(&source);
    QString declared;
    for (const Source* source : candidates) {
        if (!source->columns)
            return std::nullopt; // it may be this table's, of a type not known
        const auto found = source->columns->constFind(name);
        if (found == source->columns->cend())
            continue;
        const QString& type = *found;
        if (type.isEmpty())
            return std::nullopt; // a view's computed column
        if (!declared.isEmpty() && declared.compare(type, Qt::CaseInsensitive) != 0)
            return std::nullopt;
        declared = type;
    }
    if (declared.isEmpty())
        return std::nullopt;
    TsqlType type = ParseType(declared);
    if (type.name == u"integer"_s)
        type.name = u"bigint"_s; // an IDENTITY column, kept as SQLite's rowid
    return type;
}

std::optional<QString> Engine::Private::constantSql(const QString& select)
{
    const QByteArray sql = select.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    std::optional<QString> literal;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        switch (sqlite3_column_type(stmt, 0)) {
        case SQLITE_INTEGER: literal = QString::number(sqlite3_column_int64(stmt, 0)); break;
        case SQLITE_FLOAT: {
            // Every digit a double needs, and a point or exponent so that SQLite reads a REAL.
            QString text = QString::number(sqlite3_column_double(stmt, 0), 'g', 17);
            if (!text.contains(u'.') && !text.contains(u'e'))
                text += u".0"_s;
            literal = text;
            break;
        }
        case SQLITE_TEXT:
            literal = QuoteText(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                                  sqlite3_column_bytes(stmt, 0)));
            break;
        case SQLITE_NULL: literal = u"NULL"_s; break;
        default: break;
        }
    }
    sqlite3_finalize(stmt);
    return literal;
}

} // namespace sqlsrv
