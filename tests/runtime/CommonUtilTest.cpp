// CommonUtil: the file test over Windows and host paths, and the text window shown modally
// with the whole text, read-only, closed by its button.
#include "runtime/CommonUtil.h"
#include "winfs/Paths.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// FileExists takes Windows paths, where the mapped drive makes case irrelevant, and host paths
// alike; a folder, a missing file and an unmapped drive all give false without raising.
TEST(CommonUtil, TellsWhetherAFileExists)
{
    QTemporaryDir dir;
    QFile f(dir.path() + u"/Rplog.Log");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    winfs::MapDrive(u"D:"_s, dir.path());

    EXPECT_TRUE(GetCommonUtil().FileExists(u"D:\\RPLOG.LOG"_s));
    EXPECT_TRUE(GetCommonUtil().FileExists(dir.path() + u"/Rplog.Log"));
    EXPECT_FALSE(GetCommonUtil().FileExists(u"D:\\"_s));
    EXPECT_FALSE(GetCommonUtil().FileExists(u"D:\\none.log"_s));
    EXPECT_FALSE(GetCommonUtil().FileExists(u"Q:\\Rplog.Log"_s));
}

TEST(CommonUtil, ShowsTextInAModalReadOnlyWindow)
{
    const QString text = u"账套数据错误信息\n第二行: t_Voucher 缺少 FDate"_s;
    bool seen = false;
    // A zero-delay timer fires inside the event loop that ShowText runs while modal; it checks the
    // read-only edit named txtText and then clicks Close so that ShowText returns.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // With no modal dialog showing, seen stays false and the check after ShowText fails.
        if (!window)
            return;
        seen = true;
        const auto* edit = window->findChild<QPlainTextEdit*>(u"txtText"_s);
        EXPECT_TRUE(edit && edit->toPlainText() == text && edit->isReadOnly());
        window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
    });
    GetCommonUtil().ShowText(text);
    // seen is set only from inside the modal loop, which shows that ShowText blocked until the
    // window closed.
    EXPECT_TRUE(seen);
}
