#pragma once

#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemBase.h"

namespace KV::Data
{
class KvSide;
}

namespace KV::UI
{
// The item of one record side: builds one track item per track and takes
// drops of dragged track rows as a MoveTracks event.
class KvTracksTreeViewItemSide : public KvTracksTreeViewItemBase
{
public:
    KvTracksTreeViewItemSide(KV::Data::KvSide& side, int sideIndex, bool readOnly, bool currentSide);
    ~KvTracksTreeViewItemSide() override;

    // The id of the side, kept from construction.
    const juce::Uuid& getSideId() const noexcept { return m_side_id; }

    bool mightContainSubItems() override { return true; }
    void itemOpennessChanged(bool isNowOpen) override;
    int getItemHeight() const override { return getSideIndex() == 0 ? 35 : 45; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void itemSelectionChanged(bool isNowSelected) override;
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails&) override { return true; }
    void itemDropped(const juce::DragAndDropTarget::SourceDetails& source, int insertIndex) override;

private:
    juce::Uuid m_side_id;
};
} // namespace KV::UI
