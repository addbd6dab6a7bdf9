// Reading the settlement's records: configuration values come as the database gave them
// (numbers, texts or Null), and a configured type's record is looked up by its decimal text.
// Shared by the settlement run and its statement builders.
#pragma once

#include "runtime/ItemList.h"
#include "runtime/KeyDict.h"
#include "shared/mdlLanguage.h"
#include "vb/Error.h"
#include "vb/Variant.h"

namespace billsettle {

using namespace Qt::StringLiterals;

// A configuration value as statement text; Null and Empty are the empty text.
inline QString Text(const vb::Variant& value)
{
    return vb::IsNull(value) || vb::IsEmpty(value) ? QString() : vb::CStr(value);
}

// Whether a value is the number n; Null, Empty and non-numeric texts are no number.
inline bool Is(const vb::Variant& value, int n)
{
    return !vb::IsNull(value) && !vb::IsEmpty(value) && vb::IsNumeric(value) && vb::CDbl(value) == n;
}

// Whether a value is a number other than 0; Null and Empty are not.
inline bool NonZero(const vb::Variant& value)
{
    return !vb::IsNull(value) && !vb::IsEmpty(value) && vb::CDbl(value) != 0;
}

// The record of a configured bill type; error 9 naming the type when the configuration
// lacks it.
inline std::shared_ptr<KeyDict> BillInfoOf(const KeyDict& BillsInfo, qint32 billType)
{
    auto info = BillsInfo.Object<KeyDict>(QString::number(billType));
    if (!info)
        throw vb::Error(vb::err::SubscriptOutOfRange, u"Ambervale.CBillSettle"_s,
                        mdlLanguage::FormatLangText(u"单据结转设置中没有单据类型%1。"_s, billType));
    return info;
}

// A list the record holds (and keeps alive); an empty list when it holds none.
inline const ItemList& ListOf(const KeyDict& record, const QString& key)
{
    static const ItemList none;
    const auto list = record.Object<ItemList>(key);
    return list ? *list : none;
}

} // namespace billsettle
