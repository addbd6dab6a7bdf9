// VOPDataFlow.DatasUpdate, the suite's data-flow component, here its one service the
// carry-forward calls: refreshing an account set's detail functions (the entries of the
// modules' function trees, such as the fixed-asset module's) after a carry-forward. The
// records are stored in the account set's own table t_DetailFunc, which the component makes
// on first use.
#pragma once

#include "com/Com.h"

#include <QString>
#include <memory>

class ItemList;

namespace suite {

class IDatasUpdate : public com::Object
{
public:
    // Stores the detail-function records of the list (KeyDicts keyed by the table's column
    // names; FDetailFuncID is required) in the account set named by the property text
    // ("ConnectString={...}" and optional further keys). A record's function is its
    // FDetailFuncID / 100; with funcId other than 0 only the records of that function are
    // written, the others stay as stored. An existing row gets the fields the record
    // carries, a new row takes defaults for the rest. With removeOthers, the stored rows of
    // the function (of every function when funcId is 0) that the list does not hold are
    // deleted. The list comes back as stored: one record per given record, with every
    // column. A record that cannot be stored raises and nothing is written.
    virtual void RefreshDetailFunc(QString& propsText, qint32 funcId, std::shared_ptr<ItemList>& details, bool removeOthers) = 0;
};

class DatasUpdate : public IDatasUpdate
{
public:
    static constexpr auto ProgId = u"VOPDataFlow.DatasUpdate";
    // Raised for a property text without a connection string or a malformed record.
    static constexpr qint32 ErrBadArgument = -2147221503;

    void RefreshDetailFunc(QString& propsText, qint32 funcId, std::shared_ptr<ItemList>& details, bool removeOthers) override;
};

} // namespace suite
