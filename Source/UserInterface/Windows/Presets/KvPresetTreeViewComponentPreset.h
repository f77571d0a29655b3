#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvValueLabel.h"

namespace KV::UI
{
class KvPresetTreeViewItemPreset;

// The row of one preset: its name, the selection highlight, and the in-place
// editor of a user preset's name. Outside editing, clicks go to the tree.
class KvPresetTreeViewComponentPreset : public juce::Component, public KvUIComponent
{
public:
    explicit KvPresetTreeViewComponentPreset(KvPresetTreeViewItemPreset& item);

    void editPresetTitle();
    // Whether a user preset has exactly this name.
    bool presetNameExists(const std::string& name);

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The longest name in UTF-8 bytes.
    static constexpr std::size_t MaxNameBytes = 99;

private:
    void commitTitle();

    KvPresetTreeViewItemPreset& m_item;
    KvValueLabel m_title_label;
};
} // namespace KV::UI
