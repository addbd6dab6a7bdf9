// A sample account set on the embedded server, signed in on through the shared CRZAc, with
// a folder for backups and new data files: the ground of the backup, restore, carry and
// upgrade tests. The set's whole content can be read back to compare two databases, and
// the component's folder can be moved to one holding a test's own list files and scripts.
#pragma once

#include "support/EmbeddedServer.h"
#include "dbadmin/CRZAc.h"
#include "fixtures/SampleSet.h"
#include "shared/GlobalState.h"
#include "winfs/Paths.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace dbadmin_test {

using namespace testing_support;

inline const QString SampleName = u"青岚示范"_s;

inline QString Today()
{
    return QDate::currentDate().toString(u"yyyy-MM-dd"_s);
}

// The component's folder moved to a temporary one for the test, with the files given
// (paths relative to it).
class ScopedAppFolder
{
public:
    explicit ScopedAppFolder(const QList<std::pair<QString, QByteArray>>& files)
    {
        for (const auto& [name, bytes] : files) {
            QDir(m_folder.path()).mkpath(QFileInfo(name).path());
            QFile file(m_folder.filePath(name));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
        m_previous = qgetenv("MIROVANE_APP_PATH");
        qputenv("MIROVANE_APP_PATH", m_folder.path().toUtf8());
    }
    ~ScopedAppFolder() { qputenv("MIROVANE_APP_PATH", m_previous); }
    QString windowsPath() const { return winfs::ToWindowsPath(m_folder.path()); }

private:
    QTemporaryDir m_folder;
    QByteArray m_previous;
};

class SampleServer : public EmbeddedServer
{
protected:
    void SetUp() override
    {
        EmbeddedServer::SetUp();
        g_objRZAc.reset();
        Publics::g_objDirAccessor.reset();
        fixtures::SampleOptions options;
        options.companyName = SampleName;
        options.olderVersion = olderVersion;
        fixtures::SampleSet::Create(u"(local)"_s, Login, Password, u"Acc2010"_s, QDate::currentDate().year(), 6, options);
        ASSERT_TRUE(rzac().CheckRight(Login, Password, u"(local)"_s)) << rzac().strMsg.toStdString();
        master = Connect(u"master"_s);
    }

    void TearDown() override
    {
        g_objRZAc.reset();
        Publics::g_objDirAccessor.reset();
        EmbeddedServer::TearDown();
    }

    static CRZAc& rzac() { return *GetRZAc(); }

    // The backup folder as the server names it, ending in a backslash.
    QString folder() const { return winfs::ToWindowsPath(m_folder.path()) + u'\\'; }
    QString hostFile(const QString& name) const { return m_folder.filePath(name); }

    // Every user table's rows as sorted texts: two databases with equal content give equal
    // lists.
    static QStringList Content(const QString& database)
    {
        const auto connection = Connect(database);
        QStringList tables;
        for (auto rows = connection->Execute(u"select name from sysobjects where xtype = 'U' order by name"_s); !rows->Eof();
             rows->MoveNext())
            tables.append(rows->Fields().Item(0).Value().toString());
        QStringList content;
        for (const QString& table : tables) {
            QStringList lines;
            for (auto rows = connection->Execute(u"select * from " + table); !rows->Eof(); rows->MoveNext()) {
                QStringList cells;
                for (int i = 0; i < rows->Fields().Count(); ++i)
                    cells.append(rows->Fields().Item(i).Value().toString());
                lines.append(table + u": " + cells.join(u'|'));
            }
            std::sort(lines.begin(), lines.end());
            content += lines.isEmpty() ? QStringList{table + u": (empty)"} : lines;
        }
        return content;
    }

    QVariant Registry(const QString& column, const QString& database)
    {
        return Scalar(master, u"select " + column + u" from t_RZAccount_gl where cdbname = '" + database + u"'");
    }

    bool olderVersion = false;
    ado::ConnectionPtr master;

private:
    QTemporaryDir m_folder;
};

} // namespace dbadmin_test
