// rzsql's arguments and its GO batch splitter (see Options.h).
#include "Options.h"

#include <QMap>
#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace rzsql {

std::optional<Options> ParseOptions(const QStringList& arguments, QString& problem)
{
    Options options;
    // Maps each flag that takes a value to the Options member it fills, through a pointer to
    // member.
    const QMap<QString, QString Options::*> valued = {
        {u"-S"_s, &Options::server},
        {u"-U"_s, &Options::login},
        {u"-P"_s, &Options::password},
        {u"-d"_s, &Options::database},
        {u"-Q"_s, &Options::query},
        {u"-i"_s, &Options::inputFile},
        {u"--create-server"_s, &Options::createServer},
    };
    bool passwordGiven = false;
    const auto set = [&](const QString& flag, const QString& value) {
        options.*valued.value(flag) = value;
        // An explicit -P, even an empty one, stops the fallback to SQLCMDPASSWORD below.
        passwordGiven |= flag == u"-P";
    };
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"-E") {
            options.trusted = true;
        } else if (argument == u"-b") {
            options.abortOnError = true;
        } else if (argument == u"-?" || argument == u"-h" || argument == u"--help") {
            options.help = true;
        } else if (valued.contains(argument)) {
            // A value flag given as the last argument has nothing to take.
            if (i + 1 >= arguments.size()) {
                problem = u"%1 needs a value."_s.arg(argument);
                return std::nullopt;
            }
            set(argument, arguments[++i]);
        } else if (argument.size() > 2 && valued.contains(argument.left(2))) {
            set(argument.left(2), argument.mid(2)); // "-Sserver", as sqlcmd takes it
        } else {
            // Anything else fails at once, including a long flag with text glued onto it such as
            // "--create-serverX", because its first two characters "--" are not a flag.
            problem = u"Unknown argument '%1'."_s.arg(argument);
            return std::nullopt;
        }
    }
    // Help is returned before the checks that follow, but an unknown argument earlier has already
    // failed.
    if (options.help)
        return options;
    // As sqlcmd takes it: a password kept out of the arguments, which every user sees in ps.
    if (!passwordGiven)
        options.password = qEnvironmentVariable("SQLCMDPASSWORD");
    // Creating a server needs only a login and a password, and the password may come from the
    // environment. The query and trusted-connection checks do not apply.
    if (!options.createServer.isEmpty()) {
        if (options.login.isEmpty() || options.password.isEmpty()) {
            problem = u"--create-server needs the first login: -U login -P password."_s;
            return std::nullopt;
        }
        return options;
    }
    // Exactly one of -Q and -i must be given; both or neither fails.
    if (options.query.isEmpty() == options.inputFile.isEmpty()) {
        problem = u"Give either -Q \"query\" or -i file."_s;
        return std::nullopt;
    }
    // Without -E a login is required, but no password is, so it may still be empty here.
    if (!options.trusted && options.login.isEmpty()) {
        problem = u"Give -U login (with -P password) or -E for a trusted connection."_s;
        return std::nullopt;
    }
    return options;
}

QString Usage()
{
    return u"usage: rzsql --create-server NAME -U login -P password [-E]\n"
           "       rzsql [-S server] (-U login -P password | -E) [-d database] (-Q \"query\" | -i file) [-b]\n"
           "  --create-server  create a server with its first SQL login (-E also admits this OS user)\n"
           "  -S  server (default: this computer)     -d  database (default: master)\n"
           "  -U  login    -P  password    -E  trusted connection (integrated security)\n"
           "      without -P the password is taken from the environment variable SQLCMDPASSWORD,\n"
           "      which, unlike the arguments, other users cannot see in ps\n"
           "  -Q  run a query and exit     -i  run a script whose batches end at lines holding only GO\n"
           "  -b  stop at the first batch that fails\n"
           "Exit code: 0 when everything ran, 1 when a login or a batch failed, 2 for bad arguments.\n"_s;
}

} // namespace rzsql
