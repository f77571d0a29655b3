/*
 * Keeps the names and ticks of the options apart from the row components, which come and go with
 * the list box. Each new row starts from the stored tick and writes every change back through its
 * state callback, so a tick outlives its row.
 */
#include "UserInterface/Windows/TestDialog/OptionListBoxModel.h"

namespace KV::UI
{
void OptionListBoxModel::setOptions(const juce::StringArray& names)
{
    // The list may be the model's own, in which case only the ticks are reset.
    if (&names != &m_names)
        m_names = names;
    m_states.clearQuick();
    m_states.insertMultiple(0, false, m_names.size());
}

void OptionListBoxModel::setFocusCallback(std::function<void()> callback)
{
    m_focus_callback = std::move(callback);
}

void OptionListBoxModel::forEachItem(const std::function<void(OptionListBoxItem*)>& fn)
{
    for (int row = 0; row < m_names.size(); ++row)
    {
        const auto found = m_items.find(row);
        if (found != m_items.end() && found->second != nullptr)
            fn(found->second.getComponent());
    }
}

juce::Component* OptionListBoxModel::refreshComponentForRow(int rowNumber, bool, juce::Component* existing)
{
    // The old row is handed over with the call and must be deleted or returned; a new one picks up
    // the current name and tick.
    delete existing;
    const auto row = static_cast<unsigned>(rowNumber);
    const juce::String name = row < static_cast<unsigned>(m_names.size()) ? m_names[rowNumber] : juce::String();
    const bool state = row < static_cast<unsigned>(m_states.size()) ? m_states[rowNumber] : false;
    auto* item = new OptionListBoxItem(name, rowNumber, state);
    item->m_state_callback = [this](int index, bool ticked) {
        // A spare row past the last option stores nothing.
        if (static_cast<unsigned>(index) < static_cast<unsigned>(m_states.size()))
            m_states.set(index, ticked);
    };
    m_items[rowNumber] = item;
    item->setFocusCallback(m_focus_callback);
    return item;
}
} // namespace KV::UI
