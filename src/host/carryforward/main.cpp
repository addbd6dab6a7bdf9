// carryforward: the suite's client of the carry-forward component. It creates the
// registered class "Mirovane.CBillSettle" through the registry store, as any client of an
// in-process server does (the library libMirovane.so is loaded from the path its
// registration names), and calls it late-bound through IDispatch:
//
//   carryforward show [ARGUMENT-STRING]    ShowMain: the carry-forward wizard, on the
//                                          server, login and database the argument string
//                                          names ("/S server /U user /P password /N database
//                                          [/D dbms] [/T type]"); without one the wizard
//                                          opens empty
//   carryforward settle CONNECTION-STRING  SettleBills on the account set it names
//   carryforward register | unregister     the library beside this program, as regsvr32
//
// An error the component raises is printed with its number, source and description, and
// the exit code is 1; bad arguments give the usage and exit code 2.
#include "com/Activation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int Succeeded = 0;
constexpr int Failed = 1;
constexpr int BadArguments = 2;

const QString ProgId = u"Mirovane.CBillSettle"_s;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

QString Usage()
{
    return u"Usage: carryforward show [ARGUMENT-STRING]\n"
           "       carryforward settle CONNECTION-STRING\n"
           "       carryforward register | unregister\n"
           "       carryforward --help\n"
           "\n"
           "  show      opens the carry-forward wizard (ShowMain); the argument string\n"
           "            \"/S server /U user /P password /N database [/D dbms] [/T type]\"\n"
           "            fills in the source account set, otherwise the wizard opens empty\n"
           "  settle    settles the old bills of the account set the ADO connection string\n"
           "            names (SettleBills)\n"
           "  register  registers libMirovane.so beside this program as the server of\n"
           "            Mirovane.CBillSettle in the registry store; unregister removes it\n"
           "\n"
           "Exit codes: 0 done, 1 the component raised an error (printed with its number,\n"
           "source and description), 2 bad arguments.\n"_s;
}

int UsageError(const QString& problem)
{
    err() << "carryforward: " << problem << " (carryforward --help gives the usage)\n";
    err().flush();
    return BadArguments;
}

QString NumberText(qint32 number)
{
    return number < 0 ? QString::number(number) + u" (0x"_s + QString::number(quint32(number), 16).toUpper() + u')'
                      : QString::number(number);
}

int Report(const vb::Error& error)
{
    err() << "carryforward: error " << NumberText(error.number()) << "\n"
          << "source: " << error.source() << "\n"
          << "description: " << error.description() << "\n";
    err().flush();
    return Failed;
}

// Whether a window can be shown to someone: a display, or a Qt platform chosen on purpose
// other than those that draw nowhere (where the wizard would wait for ever).
bool CanShowWindows()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return !platform.startsWith(u"offscreen"_s) && !platform.startsWith(u"minimal"_s);
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

struct Released
{
    void operator()(com::IUnknown* object) const { object->Release(); }
};

// ShowMain or SettleBills on a new object of the registered class.
int Call(const QString& method, const std::optional<QString>& argument)
{
    try {
        const std::unique_ptr<com::IDispatch, Released> object(com::CreateDispatchObject(ProgId));
        std::vector<com::VARIANT> arguments;
        com::BSTR text = nullptr;
        if (argument) {
            text = com::SysAllocString(*argument);
            com::VARIANT v;
            if (method == u"ShowMain") {
                // ShowMain takes its argument string by reference.
                v.vt = com::VT_BSTR | com::VT_BYREF;
                v.pbstrVal = &text;
            } else {
                v.vt = com::VT_BSTR;
                v.bstrVal = text;
            }
            arguments.push_back(v);
        }
        struct FreeText
        {
            com::BSTR& text;
            ~FreeText() { com::SysFreeString(text); }
        } freeText{text};
        com::CallByName(object.get(), method, arguments);
        return Succeeded;
    } catch (const vb::Error& error) {
        return Report(error);
    }
}

int Register(bool unregister)
{
    const QString library = QDir(QCoreApplication::applicationDirPath()).filePath(u"libMirovane.so"_s);
    const com::HRESULT hr = com::RegisterLibrary(library, unregister);
    if (com::Failed(hr))
        return Report(com::ErrorFromErrorInfo(hr));
    out() << (unregister ? "Unregistered " : "Registered ") << library << (unregister ? "." : " as ")
          << (unregister ? QString() : ProgId + u'.') << "\n";
    return Succeeded;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.contains(u"--help"_s) || arguments.contains(u"-h"_s)) {
        out() << Usage();
        return Succeeded;
    }
    if (arguments.isEmpty())
        return UsageError(u"a command is required"_s);
    const QString command = arguments.takeFirst();

    if (command == u"show") {
        if (!CanShowWindows()) {
            err() << "carryforward: the wizard needs a display: run it in a desktop session, over ssh -X, "
                     "or with QT_QPA_PLATFORM=vnc and a VNC viewer\n";
            return Failed;
        }
        QApplication app(argc, argv);
        // The argument string may come as one argument or as its words.
        return Call(u"ShowMain"_s, arguments.isEmpty() ? std::nullopt : std::optional<QString>(arguments.join(u' ')));
    }
    if (command == u"settle") {
        if (arguments.size() != 1)
            return UsageError(u"settle takes one connection string"_s);
        QCoreApplication app(argc, argv);
        return Call(u"SettleBills"_s, arguments.first());
    }
    if (command == u"register" || command == u"unregister") {
        if (!arguments.isEmpty())
            return UsageError(command + u" takes no arguments"_s);
        QCoreApplication app(argc, argv);
        return Register(command == u"unregister");
    }
    return UsageError(u"unknown command \""_s + command + u'"');
}
