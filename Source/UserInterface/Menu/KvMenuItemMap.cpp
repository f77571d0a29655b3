/*
 * Stores one command description per id in an ordered map and hands out references to the stored
 * records, so a caller can change an entry in place.
 */
#include "UserInterface/Menu/KvMenuItemMap.h"

#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
void KvMenuItemMap::addItem(KvCommandIdentifier id, const juce::String& short_name, const juce::String& description,
                            int flags, int key_code, juce::ModifierKeys modifiers)
{
    juce::ApplicationCommandInfo info(static_cast<juce::CommandID>(id));
    info.setInfo(short_name, description, "menu", flags);
    if (key_code > 0)
        info.addDefaultKeypress(key_code, modifiers);
    m_items.emplace(static_cast<int>(id), std::move(info));
}

juce::ApplicationCommandInfo& KvMenuItemMap::getItem(KvCommandIdentifier id)
{
    const auto found = m_items.find(static_cast<int>(id));
    if (found != m_items.end())
        return found->second;
    KV_ASSERT(!"Command identifier not found in registered menu items");
    // Made afresh on each miss, so changes written through an earlier reference to it do not carry
    // over.
    m_missing_item = juce::ApplicationCommandInfo(0);
    return m_missing_item;
}
} // namespace KV::UI
