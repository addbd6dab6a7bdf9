// rzsql's command line, with sqlcmd's flags where sqlcmd has them.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace rzsql {

struct Options
{
    QString createServer;      // --create-server NAME
    QString server;            // -S
    QString login;             // -U
    QString password;          // -P, else $SQLCMDPASSWORD
    bool trusted = false;      // -E
    QString database;          // -d
    QString query;             // -Q
    QString inputFile;         // -i
    bool abortOnError = false; // -b: stop at the first failing batch
    bool help = false;
};

// Parses the arguments after the program's name; nullopt with `problem` set when they make
// no sense.
std::optional<Options> ParseOptions(const QStringList& arguments, QString& problem);

QString Usage();

} // namespace rzsql
