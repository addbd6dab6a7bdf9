// Helpers for the viewer windows' tests: pressing a toolbar button by its key, answering the
// save dialog the way a user types a file name, and reading a saved file's bytes.
#pragma once

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace testing_support {

// What the save dialog showed before it was answered.
struct SaveDialogSeen
{
    bool shown = false;
    QString title;
    QStringList nameFilters;
    QString defaultSuffix;
};

// Answers the next save dialog: types the file name and accepts, or cancels when the name
// is empty.
inline void AnswerSaveDialog(const QString& fileName, SaveDialogSeen& seen)
{
    QTimer::singleShot(0, [fileName, &seen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = {true, dialog->windowTitle(), dialog->nameFilters(), dialog->defaultSuffix()};
        if (fileName.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(fileName);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own accept, which reads the name
    });
}

// Clicks the window's toolbar button of the key.
inline void ClickButton(QWidget* window, const QString& key)
{
    auto* tb = window->findChild<QToolBar*>(u"tb"_s);
    for (QAction* action : tb->actions()) {
        if (action->objectName() == key)
            qobject_cast<QToolButton*>(tb->widgetForAction(action))->click();
    }
}

// Clicks "save" and answers the dialog with the file name ("" cancels); returns what the
// dialog showed.
inline SaveDialogSeen SaveAs(QWidget* window, const QString& fileName)
{
    SaveDialogSeen seen;
    AnswerSaveDialog(fileName, seen);
    ClickButton(window, u"save"_s);
    return seen;
}

// The toolbar as "key:caption:tooltip", separators as "|".
inline QStringList ToolbarButtons(QWidget* window)
{
    QStringList buttons;
    for (QAction* action : window->findChild<QToolBar*>(u"tb"_s)->actions())
        buttons << (action->isSeparator() ? u"|"_s : action->objectName() + u':' + action->text() + u':' + action->toolTip());
    return buttons;
}

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace testing_support
