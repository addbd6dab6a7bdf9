// The guard between the forms' handlers and Qt: an error a slot or an event handler raises
// is shown in the standard warning box and Qt goes on, where it would end the process.
#include "support/LanguageFixture.h"

#include "shared/EventGuard.h"
#include "support/MsgBoxRecorder.h"
#include "vb/Error.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A form whose handlers fail as they are told to.
class FailingForm : public QWidget
{
public:
    FailingForm()
    {
        button = new QPushButton(this);
        field = new QLineEdit(this);
        connect(button, &QPushButton::clicked, this, Publics::Handler(this, &FailingForm::button_Click));
        connect(field, &QLineEdit::textChanged, this, Publics::Handler([this](const QString& text) { Fail(text); }));
        field->installEventFilter(this);
    }

    void button_Click() { Fail(u"click"_s); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter that fails swallows the event: its fallback is true.
        if (watched == field && event->type() == QEvent::KeyPress)
            return Publics::Guarded(
                [&] {
                    Fail(u"key"_s);
                    return false;
                },
                true);
        return QWidget::eventFilter(watched, event);
    }

    std::function<void(const QString&)> fail = [](const QString&) {};
    QPushButton* button;
    QLineEdit* field;

private:
    void Fail(const QString& where) { fail(where); }
};

TEST(EventGuard, ShowsWhatEscapesAHandlerAndQtGoesOn)
{
    UseLanguage(u"chs"_s);
    MsgBoxRecorder boxes;
    FailingForm form;
    const std::pair<std::function<void(const QString&)>, QString> cases[] = {
        {[](const QString& where) { throw vb::Error(6, u"Form"_s, u"Overflow in "_s + where); }, u"Overflow in %1"_s},
        {[](const QString&) { vb::Raise(vb::err::Overflow); }, u"Overflow"_s},
        {[](const QString& where) { throw std::runtime_error("broken " + where.toStdString()); }, u"broken %1"_s},
    };
    QStringList expected;
    int n = 0;
    for (const auto& [fail, text] : cases) {
        form.fail = fail;
        const QString typed = u"typed %1"_s.arg(++n);
        form.button->click();
        form.field->setText(typed);
        QTest::keyClick(form.field, Qt::Key_A);
        for (const QString& where : {u"click"_s, typed, u"key"_s})
            expected << (text.contains(u"%1"_s) ? text.arg(where) : text);
    }
    QStringList shown;
    for (const ShownBox& box : boxes.boxes()) {
        shown << box.text;
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.windowTitle, u"青岚提示"_s);
    }
    EXPECT_EQ(shown, expected);
    // A failing key filter keeps the key from the field, as its fallback says.
    EXPECT_EQ(form.field->text(), u"typed 3"_s);
}

} // namespace
