// The parser's server statements: CREATE DATABASE, BACKUP and RESTORE become AdminStatements
// that the server carries out.
#include "sqlsrv/ParserPrivate.h"

namespace sqlsrv::parsing {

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

DatabaseFileSpec Parser::fileSpec()
{
    DatabaseFileSpec file;
    expectSymbol("(");
    do {
        const QString option = identifier().toLower();
        expectSymbol("=");
        const Token value = next();
        if (option == u"name"_qs)
            file.logicalName = value.text;
        else if (option == u"filename"_qs)
            file.fileName = value.text;
        // SIZE, MAXSIZE, FILEGROWTH: a file grows as SQLite needs.
        if (value.kind == Token::Number && (peek().is("mb") || peek().is("kb") || peek().is("gb") || peek().isSymbol("%")))
            next();
    } while (acceptSymbol(","));
    expectSymbol(")");
    return file;
}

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
            if (option == u"init"_qs || option == u"format"_qs)
                backup.init = true;
            else if (option == u"noinit"_qs)
                backup.init = false;
            else if (option == u"differential"_qs)
                backup.differential = true;
            else if (option == u"no_log"_qs || option == u"truncate_only"_qs)
                backup.noLog = true;
            else if (option == u"name"_qs)
                backup.name = (expectSymbol("="), literalText());
            else if (option == u"description"_qs)
                backup.description = (expectSymbol("="), literalText());
            else if (option == u"stats"_qs)
                backup.stats = acceptSymbol("=") ? literalText().toInt() : 10;
            else if (!QStringList{u"skip"_qs, u"noskip"_qs, u"noformat"_qs, u"unload"_qs, u"nounload"_qs,
                                  u"rewind"_qs, u"norewind"_qs}.contains(option))
                RaiseSyntaxErrorAt(m_tokens.at(m_pos - 1));
        } while (acceptSymbol(","));
    }
    auto node = make(TsqlNode::Admin);
    node->admin = backup;
    return finish(node);
}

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
            if (option == u"file"_qs)
                restore.file = (expectSymbol("="), literalText().toInt());
            else if (option == u"recovery"_qs)
                restore.recovery = true;
            else if (option == u"norecovery"_qs)
                restore.recovery = false;
            else if (option == u"replace"_qs)
                restore.replace = true;
            else if (option == u"move"_qs) {
                const QString logical = literalText();
                expect("to");
                restore.moves.append({logical, literalText()});
            } else if (option == u"stats"_qs) {
                if (acceptSymbol("="))
                    literalText();
            } else if (!QStringList{u"nounload"_qs, u"unload"_qs, u"rewind"_qs, u"norewind"_qs}.contains(option))
                RaiseSyntaxErrorAt(m_tokens.at(m_pos - 1));
        } while (acceptSymbol(","));
    }
    auto node = make(TsqlNode::Admin);
    node->admin = restore;
    return finish(node);
}

} // namespace sqlsrv::parsing
