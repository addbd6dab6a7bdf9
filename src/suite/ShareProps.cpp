// The shared-properties store: one table for the process, by process id and by property
// name, names compared without regard to case as the suite's late-bound callers expect.
#include "suite/ShareProps.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace suite {

namespace {

using Properties = QHash<QString, vb::Variant>;

QHash<qint32, Properties>& Store()
{
    static QHash<qint32, Properties> store;
    return store;
}

} // namespace

void ShareProps::addproperty(qint32 processId, const QString& name, const vb::Variant& value)
{
    Store()[processId].insert(name.toUpper(), value);
}

QString PropsConnectString(const QString& propsText)
{
    const QString head = u"ConnectString={"_s;
    const qsizetype start = propsText.indexOf(head, 0, Qt::CaseInsensitive);
    const qsizetype end = propsText.lastIndexOf(u'}');
    if (start < 0 || end < start + head.size())
        return QString();
    return propsText.mid(start + head.size(), end - start - head.size());
}

vb::Variant ShareProps::getproperty(qint32 processId, const QString& name)
{
    return Store().value(processId).value(name.toUpper());
}

} // namespace suite
