// The main of every test binary: a headless QApplication, and a product home of its own
// for each test process so that no test sees another's registry, servers or files. Qt's
// runtime folder is the process's own too, so that a machine without a login session
// (CI) neither warns about a missing XDG_RUNTIME_DIR nor shares one between tests.
//
// A message box that no test expected fails the running test and is answered with its
// default button: nobody is there to press one, and the box would otherwise wait for ever.
#include "ui/MsgBox.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

int AnswerUnexpectedBox(QMessageBox& box, const vb::MsgBoxCall& call)
{
    ADD_FAILURE() << "unexpected message box \"" << call.title.toStdString() << "\": " << call.prompt.toStdString();
    return vb::MsgBoxResult(box.standardButton(box.defaultButton()));
}

} // namespace

#ifdef MIROVANE_TSAN_SUPPRESSIONS
// In the ThreadSanitizer build: the reports that come from Qt and the system libraries, which
// are not built for it, are passed over as the file lists them. TSAN_OPTIONS still adds to
// these options or overrides them.
extern "C" const char* __tsan_default_options()
{
    return "suppressions=" MIROVANE_TSAN_SUPPRESSIONS;
}
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    QTemporaryDir runtime; // created with mode 0700, as Qt requires of a runtime folder
    if (!home.isValid() || !runtime.isValid())
        return 2;
    qputenv("MIROVANE_HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    vb::SetMsgBoxResponder(AnswerUnexpectedBox);
    return RUN_ALL_TESTS();
}
