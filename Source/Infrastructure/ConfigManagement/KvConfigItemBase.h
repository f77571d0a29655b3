#pragma once

#include <cstdint>

namespace KV::Config
{
// Flags of a configuration item; no item sets any.
enum class ItemFlags : std::uint32_t
{
    None = 0
};

// The part of every configuration item that the registry and the change
// reports know, whatever the item's value type.
class KvConfigItemBase
{
public:
    virtual ~KvConfigItemBase() = default;

    int getItemNumber() const noexcept { return m_item_number; }

    // Reports a change of the item to the configuration change dispatcher.
    virtual void reportChange() = 0;

protected:
    explicit KvConfigItemBase(int item_number) noexcept : m_item_number(item_number) {}
    KvConfigItemBase(const KvConfigItemBase&) = default;
    KvConfigItemBase& operator=(const KvConfigItemBase&) = delete;

private:
    const std::int32_t m_item_number;
};
} // namespace KV::Config
