// The installed-subsystem list of VOPBase.LogServer, read from the registry store.
#include "suite/LogServer.h"

#include "registry/Registry.h"

#include <QMap>

using namespace Qt::StringLiterals;

namespace suite {

namespace {

struct SubSystem
{
    QString number;
    QString name;
};

QString SubSysKey()
{
    return QString::fromUtf16(LogServer::SubSysKey);
}

// What a full installation lists, written into the store the first time it is asked.
void WriteFullInstallation()
{
    const struct
    {
        qint32 id;
        const char* number;
        const char* name;
    } installed[] = {
        {1, "GL", "总账"}, {2, "IC", "物流"}, {3, "FA", "固定资产"}, {4, "CN", "现金管理"},
        {5, "AR", "应收"}, {6, "AP", "应付"}, {7, "PA", "工资"},
    };
    for (const auto& system : installed) {
        const QString key = SubSysKey() + QLatin1Char('\\') + QString::number(system.id);
        registry::Write(key, u"FSubSysID"_s, system.id);
        registry::Write(key, u"FNumber"_s, QString::fromLatin1(system.number));
        registry::Write(key, u"FName"_s, QString::fromUtf8(system.name));
    }
}

// The listed subsystems by id; a subkey without a numeric id is no subsystem.
QMap<qint32, SubSystem> ReadSubSystems()
{
    if (!registry::KeyExists(SubSysKey()))
        WriteFullInstallation();
    QMap<qint32, SubSystem> systems;
    for (const QString& subKey : registry::SubKeys(SubSysKey())) {
        const QString key = SubSysKey() + QLatin1Char('\\') + subKey;
        bool ok = false;
        const qint32 id = registry::Read(key, u"FSubSysID"_s).value_or(QVariant(subKey)).toInt(&ok);
        if (!ok)
            continue;
        systems.insert(id, SubSystem{registry::Read(key, u"FNumber"_s).value_or(QVariant()).toString(),
                                     registry::Read(key, u"FName"_s).value_or(QVariant()).toString()});
    }
    return systems;
}

} // namespace

ado::RecordsetPtr LogServer::GetObjectList(QString& /*PropsString*/)
{
    ado::RowSet rows;
    rows.columns = {ado::Column{u"FSubSysID"_s, ado::type::Integer, 4}, ado::Column{u"FNumber"_s, ado::type::VarWChar, 20},
                    ado::Column{u"FName"_s, ado::type::VarWChar, 80}};
    const QMap<qint32, SubSystem> systems = ReadSubSystems();
    for (auto it = systems.cbegin(); it != systems.cend(); ++it)
        rows.rows.append({it.key(), it->number, it->name});
    return ado::Recordset::FromRowSet(std::move(rows));
}

} // namespace suite
