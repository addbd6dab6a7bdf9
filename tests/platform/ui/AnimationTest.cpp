// The animation control plays the installed "RZBook.Ani" in a loop and fails cleanly on a
// missing or unreadable file.
#include "ui/Animation.h"
#include "support/ErrorNumber.h"

#include <QDir>
#include <QFile>
#include <QMovie>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing_support::ErrorNumberOf;

namespace {

QString InstalledAnimation()
{
    return QDir(qEnvironmentVariable("MIROVANE_APP_PATH")).filePath(u"RZBook.Ani"_s);
}

} // namespace

TEST(Animation, PlaysTheInstalledBookInALoop)
{
    ui::Animation ani;
    ani.Open(InstalledAnimation());
    ASSERT_NE(ani.movie(), nullptr);
    EXPECT_GT(ani.movie()->frameCount(), 1);
    ani.Play();
    EXPECT_TRUE(ani.isPlaying());

    // Run through more than one round of frames: the movie comes back to frame 0 and plays on.
    QSignalSpy frames(ani.movie(), &QMovie::frameChanged);
    const int rounds = ani.movie()->frameCount() + 3;
    while (frames.count() < rounds)
        ASSERT_TRUE(frames.wait(2000));
    EXPECT_TRUE(ani.isPlaying());

    ani.Stop();
    EXPECT_FALSE(ani.isPlaying());
    ani.Close();
    EXPECT_EQ(ani.movie(), nullptr);
}

TEST(Animation, ABadFileLeavesTheControlEmpty)
{
    QTemporaryDir dir;
    const QString notAnimation = dir.filePath(u"RZBook.Ani"_s);
    QFile file(notAnimation);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an animation");
    file.close();

    const std::pair<QString, qint32> cases[] = {
        {dir.filePath(u"missing.Ani"_s), vb::err::FileNotFound},
        {notAnimation, 321},
    };
    for (const auto& [path, number] : cases) {
        ui::Animation ani;
        ani.Open(InstalledAnimation());
        EXPECT_EQ(ErrorNumberOf([&] { ani.Open(path); }), number) << path.toStdString();
        EXPECT_EQ(ani.movie(), nullptr);
        EXPECT_EQ(ErrorNumberOf([&] { ani.Play(); }), vb::err::ObjectVariableNotSet);
    }
}
