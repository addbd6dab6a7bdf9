// The process's shared property groups. The manager's table holds every group weakly and
// pins those created to live as long as the process; a property handed out is a handle on
// its group's value table, so that a Standard group goes away with the last group or
// property reference and no earlier.
#include "suite/SharedPropertyManager.h"

#include "vb/Error.h"

#include <QHash>
#include <QMutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace suite {

namespace {

class Group : public ISharedPropertyGroup, public std::enable_shared_from_this<Group>
{
public:
    Group(qint32 isolation, qint32 release) : isolation(isolation), release(release) {}

    std::shared_ptr<ISharedProperty> CreateProperty(const QString& name, bool& exists) override;

    vb::Variant get(const QString& key)
    {
        QMutexLocker lock(&m_lock);
        return m_values.value(key);
    }

    void set(const QString& key, const vb::Variant& value)
    {
        QMutexLocker lock(&m_lock);
        m_values[key] = value;
    }

    const qint32 isolation;
    const qint32 release;

private:
    QMutex m_lock;
    QHash<QString, vb::Variant> m_values;
};

class Property : public ISharedProperty
{
public:
    Property(std::shared_ptr<Group> group, QString key) : m_group(std::move(group)), m_key(std::move(key)) {}

    vb::Variant Value() override { return m_group->get(m_key); }
    void setValue(const vb::Variant& value) override { m_group->set(m_key, value); }

private:
    std::shared_ptr<Group> m_group;
    QString m_key;
};

std::shared_ptr<ISharedProperty> Group::CreateProperty(const QString& name, bool& exists)
{
    const QString key = name.toUpper();
    {
        QMutexLocker lock(&m_lock);
        exists = m_values.contains(key);
        if (!exists)
            m_values.insert(key, vb::Empty());
    }
    return std::make_shared<Property>(shared_from_this(), key);
}

struct GroupTable
{
    QMutex lock;
    QHash<QString, std::weak_ptr<Group>> groups;
    std::vector<std::shared_ptr<Group>> processLifetime;
};

GroupTable& Groups()
{
    static GroupTable table;
    return table;
}

bool IsMode(qint32 mode)
{
    return mode == 0 || mode == 1;
}

} // namespace

std::shared_ptr<ISharedPropertyGroup> SharedPropertyGroupManager::CreatePropertyGroup(const QString& name, qint32& isolation,
                                                                                      qint32& release, bool& exists)
{
    if (!IsMode(isolation) || !IsMode(release))
        vb::Raise(vb::err::InvalidCall, u"SharedPropertyGroupManager.CreatePropertyGroup"_s);
    GroupTable& table = Groups();
    QMutexLocker lock(&table.lock);
    const QString key = name.toUpper();
    if (auto group = table.groups.value(key).lock()) {
        exists = true;
        isolation = group->isolation;
        release = group->release;
        return group;
    }
    exists = false;
    auto group = std::make_shared<Group>(isolation, release);
    table.groups.insert(key, group);
    if (release == spm::Process)
        table.processLifetime.push_back(group);
    return group;
}

} // namespace suite
