// The toolbar, status panel and saving the SQL and note viewers share.
#include "check/DisplayViewer.h"

#include "runtime/CommonUtil.h"
#include "shared/EventGuard.h"
#include "shared/Publics.h"
#include "shared/WaitCursor.h"
#include "shared/mdlLanguage.h"
#include "ui/MsgBox.h"
#include "vb/vb.h"
#include "winfs/FileSystemObject.h"

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace DisplayViewer {

namespace {

// The key is the name that ConnectButtons matches; the caption and tooltip are source texts that
// are translated when the toolbar is loaded.
struct ToolButton
{
    const char16_t* key;
    const char16_t* caption;
    const char16_t* toolTip;
};

// The buttons in their order; an empty key is a separator.
const ToolButton Buttons[] = {
    {u"", u"", u""},
    {u"save", u"保存", u"保存SQL文件（CTRL+S）"},
    {u"", u"", u""},
    {u"exec", u"执行", u"执行SQL命令（CTRL+E）"},
    {u"stop", u"停止", u""},
    {u"", u"", u""},
    {u"close", u"退出", u"退出"},
    {u"copy", u"复制", u"复制"},
    {u"paste", u"粘贴", u"粘贴"},
    {u"delete", u"删除", u"删除"},
    {u"clear", u"清空", u""},
};

QString Translated(const char16_t* text)
{
    const QString source = QString::fromUtf16(text);
    // Empty text skips the lookup, so separators and the buttons without a tooltip ("stop",
    // "clear") stay blank.
    return source.isEmpty() ? source : mdlLanguage::GetLangText(source);
}

// "text|pattern|text|pattern" as the file dialog's filters: the texts, which name their
// patterns in brackets.
QStringList NameFilters(const QString& vbFilter)
{
    const QStringList parts = vbFilter.split(u'|');
    QStringList filters;
    // Only the even parts are kept: "SQL (*.sql)|*.sql|All (*.*)|*.*" gives "SQL (*.sql)" and "All
    // (*.*)".
    for (qsizetype i = 0; i < parts.size(); i += 2)
        filters << parts[i];
    return filters;
}

// The chosen file, or "" when the user cancels.
QString AskFileName(QWidget* parent, const QString& title, const QString& filter, const QString& defaultExtension)
{
    // Qt's own dialog, so that it behaves alike everywhere and tests can answer it; the
    // overwrite question is ours.
    QFileDialog dialog(parent, title);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(NameFilters(filter));
    dialog.setDefaultSuffix(defaultExtension);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives "" when nothing was selected.
    return dialog.selectedFiles().value(0);
}

void WriteTextFile(const QString& fileName, const QString& text)
{
    WaitCursor wait;
    QString windowsText = text;
    // Every CRLF is first collapsed to LF, so "a\r\nb\nc" becomes "a\r\nb\r\nc" rather than
    // doubling the CR.
    windowsText.replace(u"\r\n"_s, u"\n"_s).replace(u'\n', u"\r\n"_s);
    // The file is overwritten here without asking, because SaveText has already asked about an
    // existing file.
    const auto stream = winfs::FileSystemObject().CreateTextFile(fileName, true);
    // WriteLine adds the single line break that follows the text.
    stream->WriteLine(windowsText);
    stream->Close();
}

} // namespace

void LoadToolbar(QToolBar* tb)
{
    // Clearing first keeps a second load from doubling the buttons.
    tb->clear();
    tb->setAccessibleName(Translated(u"工具栏"));
    for (const ToolButton& button : Buttons) {
        const QString key = QString::fromUtf16(button.key);
        if (key.isEmpty()) {
            tb->addSeparator();
            continue;
        }
        QAction* action = tb->addAction(Translated(button.caption));
        // The object name is what the triggered handler compares, not the translated caption.
        action->setObjectName(key);
        action->setToolTip(Translated(button.toolTip));
    }
}

void ConnectButtons(QDialog* window, QToolBar* tb, std::function<void()> save)
{
    // With window as the context object, the connection goes away when the window is destroyed.
    QObject::connect(tb, &QToolBar::actionTriggered, window,
                     Publics::Handler([window, save = std::move(save)](QAction* action) {
                         if (action->objectName() == u"save")
                             save();
                         else if (action->objectName() == u"close")
                             window->hide();
                     }));
}

QLabel* AddStatusPanel(QStatusBar* statusBar)
{
    // The label belongs to the status bar, and stretch 1 lets it take the width left free.
    auto* panel = new QLabel(statusBar);
    panel->setObjectName(u"Panel1"_s);
    statusBar->addWidget(panel, 1);
    return panel;
}

void SaveText(QWidget* parent, const QString& text, const QString& title, const QString& filter, const QString& defaultExtension)
{
    const QString fileName = AskFileName(parent, title, filter, defaultExtension);
    if (fileName.isEmpty())
        return;
    try {
        // Short-circuiting asks only when the file exists; No returns without writing and Yes goes
        // on to write.
        if (GetCommonUtil().FileExists(fileName)
            && Publics::ShowMsgBox(vb::Trim(fileName) + mdlLanguage::GetLangText(u"文件已存在，是否要覆盖？"_s),
                                   vb::mb::YesNo + vb::mb::Question)
                   == vb::result::No)
            return;
        WriteTextFile(fileName, text);
    } catch (const vb::Error& e) {
        Publics::ShowMsgBox(mdlLanguage::FormatLangText(u"保存文件失败，原因:%1"_s, e.description()), vb::mb::Critical);
    }
}

} // namespace DisplayViewer
