// HostList.Domain, the suite's server enumeration, and ReadTcp of the suite's application
// server library: the database servers this computer knows and their network addresses.
// Known servers are the embedded SQL Servers whose data lies in this product home
// (servers/<NAME>, a named instance NAME$INST listed as NAME\INST) and the machines
// recorded in the registry store under HostsKey, each value a server name whose data is its
// address.
#pragma once

#include "com/Com.h"

#include <QList>
#include <QString>

namespace suite {

// Servers recorded by the suite's set-up: value name = server, value = its address.
inline constexpr auto HostsKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova\\HostList";

struct HostItem
{
    QString Name;
};

class IHostList : public com::Object
{
public:
    // The domain (or workgroup) to enumerate; "" means the one this computer is in.
    virtual QString Name() const = 0;
    virtual void SetName(const QString& name) = 0;
    virtual qint32 count() = 0;
    virtual QList<HostItem> Items() = 0;
};

class HostList : public IHostList
{
public:
    static constexpr auto ProgId = u"HostList.Domain";

    QString Name() const override { return m_name; }
    void SetName(const QString& name) override { m_name = name; }
    qint32 count() override { return qint32(Items().size()); }
    // The embedded servers first, by name, then the recorded ones not already listed, in
    // the registry store's order; each name once, compared without regard to case.
    QList<HostItem> Items() override;

private:
    QString m_name;
};

// ReadTcp(host, buffer): 1 with the host's IPv4 address in address, else 0. An empty name,
// this computer's names and the embedded servers here give this computer's address; a
// recorded server its recorded address; an IPv4 address itself.
qint32 ReadTcp(const QString& host, QString& address);

} // namespace suite
