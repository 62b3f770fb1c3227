#include "base/values/variant_enum.h"

#include <map>
#include <mutex>
#include <stdexcept>

namespace omb {

namespace {

struct EnumerationTable {
    std::mutex mutex;
    std::map<int32_t, detail::EnumerationInfo> byCode;
};

EnumerationTable& enumerationTable()
{
    static EnumerationTable table;
    return table;
}

} // namespace

std::string enumText(const EnumName* names, int32_t value)
{
    if (names)
        for (const EnumName* row = names; row->name; ++row)
            if (row->value == value) return row->name;
    return std::to_string(value);
}

namespace detail {

void registerEnumeration(int32_t code, const EnumerationInfo& info)
{
    EnumerationTable& table = enumerationTable();
    std::lock_guard lock(table.mutex);
    table.byCode[code] = info;
}

const EnumerationInfo* findEnumeration(int32_t code)
{
    EnumerationTable& table = enumerationTable();
    std::lock_guard lock(table.mutex);
    const auto it = table.byCode.find(code);
    // Entries are never removed or replaced after registration, so the
    // pointer stays valid once the lock is released.
    return it == table.byCode.end() ? nullptr : &it->second;
}

} // namespace detail

bool enumToInt(const Variant& v, int& out)
{
    if (!Variant::isCustom(v.typeCode())) return false;
    const detail::EnumerationInfo* info = detail::findEnumeration(v.typeCode());
    if (!info || !info->convertible) return false;
    out = info->read(v);
    return true;
}

Variant enumFromInt(int value, int32_t code)
{
    if (!Variant::isCustom(code)) return Variant();
    const detail::EnumerationInfo* info = detail::findEnumeration(code);
    if (!info || !info->convertible) return Variant();
    return info->make(value);
}

} // namespace omb
