#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/Presets/KvIPresetHandler.h"
#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// A fixed group of the preset tree; the user group takes its own presets
// dropped between its rows and has the preset handler move them.
class KvPresetTreeViewItemGroup : public juce::TreeViewItem, public KvUIComponent
{
public:
    // The move a drop asks for: its direction and number of places.
    struct Move
    {
        KV::Preset::PositionChangeDirection direction;
        int steps;
    };

    KvPresetTreeViewItemGroup(juce::String name, KV::Preset::KvPresetPtrVector presets, bool accepts_drops);

    // The move of the preset at `from` that lands it at the insertion index.
    static Move moveForDrop(int from, int insert_index);

    bool mightContainSubItems() override { return true; }
    int getItemHeight() const override { return 35; }
    bool canBeSelected() const override { return false; }
    void paintItem(juce::Graphics& g, int width, int height) override;
    void itemDoubleClicked(const juce::MouseEvent&) override {}
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails& details) override;
    void itemDropped(const juce::DragAndDropTarget::SourceDetails& details, int insert_index) override;

private:
    void movePreset(const juce::var& description, int insert_index);

    juce::String m_group_name;
    bool m_accepts_drops;
};
} // namespace KV::UI
