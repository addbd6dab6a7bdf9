// The wizard's shared notice box, re-raising of errors and names for assistive tools.
#include "wizard/WizardSupport.h"

#include "shared/Publics.h"
#include "ui/MsgBox.h"
#include "vb/vb.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace WizardSupport {

void ShowNotice(const QString& text)
{
    bool formatPrompt = true;
    Publics::LangMsgBox(text, vb::mb::Information, QString::fromUtf16(Publics::MessageTitle), QString(), 0, vb::Empty(),
                        formatPrompt);
}

void RaiseFrom(const vb::Error& error, const QString& procedure)
{
    // The new error's source is ":" followed by the procedure, so "Form_Load" gives ":Form_Load";
    // the incoming error's own source is not carried over.
    vb::Error again(error.number(), u":"_s + procedure, error.description());
    // The help file and context are copied in a separate step because the constructor takes only
    // number, source and description.
    again.setHelp(error.helpFile(), error.helpContext());
    throw again;
}

void NameAs(QWidget& widget, QWidget& namedLike)
{
    // A widget with no accessible interface leaves the widget's name as it is. The text is copied
    // once, so later caption changes are not followed.
    if (QAccessibleInterface* named = QAccessible::queryAccessibleInterface(&namedLike))
        widget.setAccessibleName(named->text(QAccessible::Name));
}

void NameEditField(QComboBox& box)
{
    // A box that is not editable has no line edit, so nothing is named.
    if (QLineEdit* edit = box.lineEdit())
        NameAs(*edit, box);
}

} // namespace WizardSupport
