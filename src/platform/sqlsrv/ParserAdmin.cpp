// The parser's server statements: CREATE DATABASE, BACKUP and RESTORE become AdminStatements
// that the server carries out.
#include "sqlsrv/ParserPrivate.h"

using namespace Qt::StringLiterals;

namespace sqlsrv::parsing {

// The name comes first, then an optional ON [PRIMARY] with one data file, then an optional LOG ON
// with one log file; only one file is read for each.
TsqlNodePtr Parser::createDatabase()
{
    CreateDatabaseStatement create;
    create.name = identifier();
    if (accept("on")) {
        accept("primary");
        create.data = fileSpec();
    }
    if (accept("log")) {
        expect("on");
        create.log = fileSpec();
    }
    auto node = make(TsqlNode::Admin);
    node->admin = create;
    return finish(node);
}

// Reads NAME = x, FILENAME = y and other option pairs inside parentheses. Only NAME and FILENAME
// are kept. The values of SIZE, MAXSIZE and FILEGROWTH are read and dropped, along with a unit
// (MB, KB, GB, %) that follows a number.
DatabaseFileSpec Parser::fileSpec()
{
    DatabaseFileSpec file;
    expectSymbol("(");
    do {
        const QString option = identifier().toLower();
        expectSymbol("=");
        const Token value = next();
        if (option == u"name"_s)
            file.logicalName = value.text;
        else if (option == u"filename"_s)
            file.fileName = value.text;
        // SIZE, MAXSIZE, FILEGROWTH: a file grows as SQLite needs.
        if (value.kind == Token::Number && (peek().is("mb") || peek().is("kb") || peek().is("gb") || peek().isSymbol("%")))
            next();
    } while (acceptSymbol(","));
    expectSymbol(")");
    return file;
}

// Without LOG the word DATABASE is required. TO DISK is optional, and WITH takes a list of options
// separated by commas.
TsqlNodePtr Parser::backupStatement()
{
    expect("backup");
    BackupStatement backup;
    backup.log = accept("log");
    if (!backup.log)
        expect("database");
    backup.database = identifier();
    if (accept("to")) {
        expect("disk");
        expectSymbol("=");
        backup.disk = literalText();
    }
    if (accept("with")) {
        do {
            const QString option = identifier().toLower();
            // Options that are known but have no effect are accepted. Any other option fails at
            // its own token, the one identifier() has just read.
            if (option == u"init"_s || option == u"format"_s)
                backup.init = true;
            else if (option == u"noinit"_s)
                backup.init = false;
            else if (option == u"differential"_s)
                backup.differential = true;
            else if (option == u"no_log"_s || option == u"truncate_only"_s)
                backup.noLog = true;
            else if (option == u"name"_s)
                backup.name = (expectSymbol("="), literalText());
            else if (option == u"description"_s)
                backup.description = (expectSymbol("="), literalText());
            else if (option == u"stats"_s)
                backup.stats = acceptSymbol("=") ? literalText().toInt() : 10;
            else if (!QStringList{u"skip"_s, u"noskip"_s, u"noformat"_s, u"unload"_s, u"nounload"_s, u"rewind"_s, u"norewind"_s}
                          .contains(option))
                RaiseSyntaxErrorAt(m_tokens.at(m_pos - 1));
        } while (acceptSymbol(","));
    }
    auto node = make(TsqlNode::Admin);
    node->admin = backup;
    return finish(node);
}

// FILELISTONLY, HEADERONLY and VERIFYONLY name no database. FROM DISK = '...' is required in every
// form.
TsqlNodePtr Parser::restoreStatement()
{
    expect("restore");
    RestoreStatement restore;
    if (accept("filelistonly"))
        restore.fileListOnly = true;
    else if (accept("headeronly"))
        restore.headerOnly = true;
    else if (accept("verifyonly"))
        restore.verifyOnly = true;
    else {
        restore.log = accept("log");
        if (!restore.log)
            expect("database");
        restore.database = identifier();
    }
    expect("from");
    expect("disk");
    expectSymbol("=");
    restore.disk = literalText();
    if (accept("with")) {
        do {
            const QString option = identifier().toLower();
            if (option == u"file"_s)
                restore.file = (expectSymbol("="), literalText().toInt());
            else if (option == u"recovery"_s)
                restore.recovery = true;
            else if (option == u"norecovery"_s)
                restore.recovery = false;
            else if (option == u"replace"_s)
                restore.replace = true;
            else if (option == u"move"_s) {
                const QString logical = literalText();
                expect("to");
                restore.moves.append({logical, literalText()});
            } else if (option == u"stats"_s) {
                // The STATS value, when given, is read and dropped.
                if (acceptSymbol("="))
                    literalText();
            } else if (!QStringList{u"nounload"_s, u"unload"_s, u"rewind"_s, u"norewind"_s}.contains(option))
                RaiseSyntaxErrorAt(m_tokens.at(m_pos - 1));
        } while (acceptSymbol(","));
    }
    auto node = make(TsqlNode::Admin);
    node->admin = restore;
    return finish(node);
}

} // namespace sqlsrv::parsing
