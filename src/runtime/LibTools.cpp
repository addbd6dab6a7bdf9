// LibTools' formatting and length operations.
#include "runtime/LibTools.h"

#include "winfs/Ansi.h"

namespace {

// The argument a placeholder's digits (starting at `at`) name, with the digits it used;
// {0, 0} when they name none.
std::pair<int, int> PlaceholderAt(const QString& text, qsizetype at, int argumentCount)
{
    // The digit run is capped at the width of the argument count: 12 arguments allow two digits,
    // and 0 arguments allow one, which then names nothing.
    const int maxDigits = int(QString::number(argumentCount).size());
    int digits = 0;
    while (digits < maxDigits && at + digits < text.size() && text[at + digits] >= u'0' && text[at + digits] <= u'9')
        ++digits;
    // Longest first: with 12 arguments, "%15" tries 15, which is too large, then 1, giving
    // argument 1 and leaving "5" as text.
    for (; digits > 0; --digits) {
        const int number = text.mid(at, digits).toInt();
        if (number >= 1 && number <= argumentCount)
            return {number, digits};
    }
    return {0, 0};
}

} // namespace

void LibTools::FormatText(const QString& templateText, const QVariantList& arguments, QString& out) const
{
    QString result;
    result.reserve(templateText.size());
    for (qsizetype i = 0; i < templateText.size(); ++i) {
        if (templateText[i] == u'%') {
            const auto [number, digits] = PlaceholderAt(templateText, i + 1, int(arguments.size()));
            if (number > 0) {
                result += vb::CStr(arguments[number - 1]);
                // Skips the digits used; the loop's increment then steps past the last one.
                i += digits;
                continue;
            }
        }
        // A "%" naming no argument is copied like any other character, so "%%1" gives "%" followed
        // by the first argument.
        result += templateText[i];
    }
    // The output is written only after the whole template is done, so a CStr error leaves it
    // unchanged.
    out = result;
}

int LibTools::TextLength(const QString& text) const
{
    return winfs::AnsiLength(text);
}

vb::Variant LibTools::IfNull(const vb::Variant& value, const vb::Variant& defaultValue) const
{
    return vb::IsNull(value) ? defaultValue : value;
}

LibTools& GetLibTools()
{
    // The function-local static is built once, on the first call.
    static LibTools tools;
    return tools;
}
