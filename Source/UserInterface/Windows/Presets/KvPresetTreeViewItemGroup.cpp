/*
 * Builds one group's preset items and turns a drop between them into a move by the preset handler.
 * The dragged item supplies its index as the drag description, itemDropped passes it on inside an
 * error wrapper, and movePreset checks it before moveForDrop works out direction and distance. The
 * items here are not reordered; the handler is only told of the move.
 */
#include "UserInterface/Windows/Presets/KvPresetTreeViewItemGroup.h"

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Windows/Presets/KvPresetTreeViewItemPreset.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
KvPresetTreeViewItemGroup::KvPresetTreeViewItemGroup(juce::String name, KV::Preset::KvPresetPtrVector presets,
                                                     bool accepts_drops)
    : m_group_name(std::move(name)), m_accepts_drops(accepts_drops)
{
    // Index -1 appends, so each item's index equals the preset's place in the given list; the drag
    // description relies on this. The group owns the new items.
    for (auto& preset : presets)
        addSubItem(new KvPresetTreeViewItemPreset(std::move(preset)), -1);
}

KvPresetTreeViewItemGroup::Move KvPresetTreeViewItemGroup::moveForDrop(int from, int insert_index)
{
    // Taking the preset out shifts the later ones up by one, hence the extra -1 going down. From 1
    // to insertion index 4 is 2 steps down; from 3 to 1 is 2 steps up. Dropping 2 at index 2 or 3
    // gives 0 steps.
    if (from < insert_index)
        return {KV::Preset::PositionChangeDirection::Down, insert_index - from - 1};
    return {KV::Preset::PositionChangeDirection::Up, from - insert_index};
}

void KvPresetTreeViewItemGroup::paintItem(juce::Graphics& g, int width, int height)
{
    g.setColour(styleColour(2));
    g.setFont(styleFont(2));
    const juce::Rectangle<float> area(10.0f, 10.0f, static_cast<float>(width) - 20.0f,
                                      static_cast<float>(height) - 20.0f);
    g.drawText(m_group_name, area, juce::Justification::centredLeft, true);
}

bool KvPresetTreeViewItemGroup::isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails&)
{
    return m_accepts_drops;
}

void KvPresetTreeViewItemGroup::itemDropped(const juce::DragAndDropTarget::SourceDetails& details, int insert_index)
{
    // The framework calls this directly: a failed move must end here, reported.
    const juce::var description = details.description;
    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION, [this, description, insert_index] { movePreset(description, insert_index); },
        KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);
}

void KvPresetTreeViewItemGroup::movePreset(const juce::var& description, int insert_index)
{
    // Only the index of one of this group's own user presets is a move.
    if (!m_accepts_drops || !(description.isInt() || description.isInt64()))
        return;
    const auto from64 = static_cast<juce::int64>(description);
    // The range is checked in 64 bits, before the cast to int, so a huge value cannot wrap into a
    // valid index. An insertion index equal to the item count is allowed and means after the last
    // preset.
    if (from64 < 0 || from64 >= getNumSubItems() || insert_index < 0 || insert_index > getNumSubItems())
        return;
    const int from = static_cast<int>(from64);
    auto* item = dynamic_cast<KvPresetTreeViewItemPreset*>(getSubItem(from));
    if (item == nullptr || item->getPreset()->getPresetType() != KV::Preset::PresetType::User)
        return;
    const Move move = moveForDrop(from, insert_index);
    auto* handler = InterfaceManager().getInterface<KV::Preset::KvIPresetHandler>();
    const auto status = handler->changePosition(item->getPreset()->getId(), move.direction, move.steps);
    KV_ASSERT(status == KV::Preset::Result::Ok);
}
} // namespace KV::UI
