// A line edit's accessible interface: its name, value and state as Qt's own gives them, its
// text, selection and cursor, and edits that go through the field's validator and only into
// a field that is on and not read-only.
#include "ui/AccessibleLineEdit.h"
#include "ui/AccessibleFactory.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QValidator>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

// Serves a QLineEdit through three interfaces at once: the widget itself, its text for reading and
// its text for editing. Every edit, whichever method it arrives by, is turned into one whole new
// text and passed to Write.
class AccessibleLineEdit : public QAccessibleWidget, public QAccessibleTextInterface, public QAccessibleEditableTextInterface
{
public:
    // Registers textChanged and returnPressed as controlling signals, so the objects connected to
    // them are reported in the field's Controlled relation.
    explicit AccessibleLineEdit(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText)
    {
        addControllingSignal(u"textChanged(const QString&)"_s);
        addControllingSignal(u"returnPressed()"_s);
    }

    // Without these two casts a tool could not reach the text or editing methods below, since the
    // base class answers neither type.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        if (type != QAccessible::Value)
            return QAccessibleWidget::text(type);
        // Any other echo mode gives one star per character, so "abc" is told as "***". NoEcho
        // gives nothing, not even the length.
        switch (Edit()->echoMode()) {
        case QLineEdit::Normal: return Edit()->text();
        case QLineEdit::NoEcho: return QString();
        default: return QString(Edit()->text().size(), u'*');
        }
    }

    void setText(QAccessible::Text type, const QString& text) override
    {
        // A value set from outside goes through Write, so it meets the same checks as any other
        // edit.
        if (type == QAccessible::Value)
            Write(text);
        else
            QAccessibleWidget::setText(type, text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Exactly one of readOnly and editable is set, depending on the field.
        if (Edit()->isReadOnly())
            state.readOnly = true;
        else
            state.editable = true;
        state.passwordEdit = Edit()->echoMode() != QLineEdit::Normal;
        state.selectableText = true;
        return state;
    }

    // Text
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // A line edit has at most one selection, so any index other than 0, or a field with no
        // selection, reports the empty range 0..0.
        if (selectionIndex == 0 && Edit()->hasSelectedText()) {
            *startOffset = Edit()->selectionStart();
            *endOffset = Edit()->selectionEnd();
        }
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    // Adding a selection replaces the only one there can be.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            Edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        // Qt takes a start and a length, so offsets 2..5 become setSelection(2, 3).
        if (selectionIndex == 0)
            Edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    // A password's characters are not told, not even as stars.
    QString text(int startOffset, int endOffset) const override
    {
        // Any echo mode other than Normal gives an empty text here.
        if (Edit()->echoMode() != QLineEdit::Normal)
            return QString();
        // mid takes a length: offsets 1..4 of "hello" give "ell".
        return Edit()->text().mid(startOffset, endOffset - startOffset);
    }
    // This is the real text's length even in password mode, which matches the number of stars that
    // text(Value) gives.
    int characterCount() const override { return Edit()->text().size(); }
    // From the cursor's place, which the field tells, by the width of the characters between.
    QRect characterRect(int offset) const override
    {
        const QString shown = Edit()->displayText();
        const QFontMetrics metrics(Edit()->font());
        const QRect cursor = Edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int at = Edit()->cursorPosition();
        // With the cursor at 2 and offset 5, x moves right by the width of characters 2..4. With
        // offset 0, it moves left by the width of characters 0..1. displayText is measured, so a
        // password's stars are what count.
        const int x = cursor.x() + (offset >= at ? metrics.horizontalAdvance(shown.mid(at, offset - at))
                                                 : -metrics.horizontalAdvance(shown.mid(offset, at - offset)));
        const QRect character(x, cursor.y(), metrics.horizontalAdvance(shown.mid(offset, 1)), cursor.height());
        // The rectangle is worked out in the field's own coordinates, and assistive tools expect
        // screen coordinates.
        return QRect(Edit()->mapToGlobal(character.topLeft()), character.size());
    }
    // The point arrives in screen coordinates and is mapped back before the field is asked.
    int offsetAtPoint(const QPoint& point) const override { return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point)); }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // The field scrolls to keep its cursor in view. Visiting the end first and then the start
        // shows as much of the range as fits, and leaves the cursor at its start.
        Edit()->setCursorPosition(endIndex);
        Edit()->setCursorPosition(startIndex);
    }
    // The whole text is one run with no attributes.
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

    // Editable text
    void deleteText(int startOffset, int endOffset) override { Write(Edit()->text().remove(startOffset, endOffset - startOffset)); }
    void insertText(int offset, const QString& text) override { Write(Edit()->text().insert(offset, text)); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        Write(Edit()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }

    // As typing would: only into a field that is on and not read-only, and only a text its
    // validator accepts.
    void Write(QString text)
    {
        QLineEdit* edit = Edit();
        if (!edit->isEnabled() || edit->isReadOnly())
            return;
        int position = 0;
        // validate takes the text by reference, which is why Write takes its own QString. Only
        // Acceptable passes: an Intermediate text, which typing would let stand, is refused here.
        if (edit->validator() && edit->validator()->validate(text, position) != QValidator::Acceptable)
            return;
        // setText replaces the whole text and emits textChanged.
        edit->setText(text);
    }
};

} // namespace

void UseAccessibleLineEdits()
{
    InstallAccessibleInterface<QLineEdit, AccessibleLineEdit>();
}

} // namespace ui
