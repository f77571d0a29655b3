#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

#include "UserInterface/Windows/TestDialog/OptionListBoxItem.h"

namespace KV::UI
{
// The model of a list of named options with a tick box each; keeps the ticked
// state of every option. The rows belong to the list box, which may delete
// them at any time: the model only keeps safe pointers to them.
class OptionListBoxModel final : public juce::ListBoxModel
{
public:
    OptionListBoxModel() = default;
    ~OptionListBoxModel() override = default;

    // New names, every option unticked; the caller refreshes the list box.
    void setOptions(const juce::StringArray& names);
    // Given to rows made from now on.
    void setFocusCallback(std::function<void()> callback);
    juce::Array<bool> getOptionStates() const { return m_states; }
    // Calls fn for the live row item of every option, in row order; rows
    // without a live item are skipped.
    void forEachItem(const std::function<void(OptionListBoxItem*)>& fn);

    int getNumRows() override { return m_names.size(); }
    void paintListBoxItem(int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow(int rowNumber, bool isRowSelected,
                                            juce::Component* existingComponentToUpdate) override;

private:
    juce::StringArray m_names;
    juce::Array<bool> m_states;
    std::function<void()> m_focus_callback;
    std::map<int, juce::Component::SafePointer<OptionListBoxItem>> m_items;
};
} // namespace KV::UI
