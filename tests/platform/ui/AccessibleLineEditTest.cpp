// A line edit as assistive tools meet it: its text, hidden when it is a password, and edits
// that land only in a field that takes typing, through its validator.
#include "ui/AccessibleLineEdit.h"

#include <QAccessible>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Calls ui::UseAccessibleLineEdits before each query, so every interface returned here is asked
// for after that call.
QAccessibleInterface* Accessible(QLineEdit& edit)
{
    ui::UseAccessibleLineEdits();
    return QAccessible::queryAccessibleInterface(&edit);
}

} // namespace

TEST(AccessibleLineEdit, WritesOnlyIntoAFieldThatTakesTypingAndThroughItsValidator)
{
    using Write = std::function<void(QAccessibleInterface&)>;
    // Each write acts on "2027": set gives 2029, insert at 0 gives 12027, deleting two characters
    // gives 27, and replacing them gives 1927.
    const std::pair<const char*, Write> writes[] = {
        {"set", [](QAccessibleInterface& a) { a.setText(QAccessible::Value, u"2029"_s); }},
        {"insert", [](QAccessibleInterface& a) { a.editableTextInterface()->insertText(0, u"1"_s); }},
        {"delete", [](QAccessibleInterface& a) { a.editableTextInterface()->deleteText(0, 2); }},
        {"replace", [](QAccessibleInterface& a) { a.editableTextInterface()->replaceText(0, 2, u"19"_s); }},
    };
    const std::pair<const char*, std::function<void(QLineEdit&)>> fields[] = {
        {"on", [](QLineEdit&) {}},
        {"off", [](QLineEdit& e) { e.setEnabled(false); }},
        {"read-only", [](QLineEdit& e) { e.setReadOnly(true); }},
    };
    // The list is ordered with field states outside and writes inside, twelve in all. A disabled
    // or read-only field keeps 2027 for every write.
    const QStringList expected{u"on set 2029"_s,        u"on insert 12027"_s,      u"on delete 27"_s,
                               u"on replace 1927"_s,    u"off set 2027"_s,         u"off insert 2027"_s,
                               u"off delete 2027"_s,    u"off replace 2027"_s,     u"read-only set 2027"_s,
                               u"read-only insert 2027"_s, u"read-only delete 2027"_s, u"read-only replace 2027"_s};
    QStringList seen;
    for (const auto& [state, make] : fields) {
        for (const auto& [name, write] : writes) {
            // A fresh edit is made for each pair, so no write sees what the one before it left.
            QLineEdit edit(u"2027"_s);
            make(edit);
            write(*Accessible(edit));
            seen << u"%1 %2 %3"_s.arg(QLatin1StringView(state), QLatin1StringView(name), edit.text());
        }
    }
    EXPECT_EQ(seen, expected);

    QLineEdit year(u"2027"_s);
    // The validator accepts at most four digits. "20x7" holds a letter, and inserting "1" would
    // make five digits, so both writes are refused. The validator is parented to year, so Qt
    // deletes it along with the edit.
    year.setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,4}"_s), &year));
    Accessible(year)->setText(QAccessible::Value, u"20x7"_s);
    Accessible(year)->editableTextInterface()->insertText(0, u"1"_s);
    EXPECT_EQ(year.text(), u"2027"_s);
}

TEST(AccessibleLineEdit, TellsAPasswordByItsLengthAlone)
{
    QLineEdit password(u"secret"_s);
    password.setEchoMode(QLineEdit::Password);
    QAccessibleInterface* accessible = Accessible(password);
    // "secret" has six characters, so six asterisks are shown, and a range of the actual text
    // gives an empty string.
    EXPECT_EQ(accessible->text(QAccessible::Value), u"******"_s);
    EXPECT_EQ(accessible->textInterface()->text(0, 6), QString());
    EXPECT_TRUE(accessible->state().passwordEdit);

    // A read-only field that is not a password shows its text as it is.
    QLineEdit plain(u"sa"_s);
    plain.setReadOnly(true);
    EXPECT_EQ(Accessible(plain)->text(QAccessible::Value), u"sa"_s);
    EXPECT_TRUE(Accessible(plain)->state().readOnly);
}
