// CommonUtil over the file-system object and a small Qt dialog.
#include "runtime/CommonUtil.h"

#include "winfs/FileSystemObject.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

bool CommonUtil::FileExists(const QString& path) const
{
    // Each call asks a new FileSystemObject, which also translates the path.
    return winfs::FileSystemObject().FileExists(path);
}

void CommonUtil::ShowText(const QString& text) const
{
    QDialog window;
    window.setObjectName(u"CommonUtilText"_s);
    window.resize(560, 380);
    auto* edit = new QPlainTextEdit(text, &window);
    edit->setObjectName(u"txtText"_s);
    edit->setReadOnly(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &window);
    // The Close button's rejected signal ends exec below. The edit, buttons and layout are
    // children of the window and are destroyed with it when the method returns.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    window.exec();
}

CommonUtil& GetCommonUtil()
{
    // The function-local static is built once, on the first call, and C++ makes that
    // initialization thread-safe.
    static CommonUtil util;
    return util;
}
