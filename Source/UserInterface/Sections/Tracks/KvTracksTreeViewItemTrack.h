#pragma once

#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemBase.h"

namespace KV::Data
{
class KvTrack;
}

namespace KV::UI
{
class KvTracksTreeViewComponentTrack;

// The item of one track: creates its row, reports its selection, hands
// clicks to the row and is the drag source when tracks are moved.
class KvTracksTreeViewItemTrack : public KvTracksTreeViewItemBase
{
public:
    KvTracksTreeViewItemTrack(KV::Data::KvTrack& track, int sideIndex, int trackIndex, int startSample, bool readOnly);
    ~KvTracksTreeViewItemTrack() override;

    // The id of the track, kept from construction.
    const juce::Uuid& getTrackId() const noexcept { return m_track_id; }

    bool mightContainSubItems() override { return false; }
    int getItemHeight() const override { return 30; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void itemClicked(const juce::MouseEvent& event) override;
    void itemDoubleClicked(const juce::MouseEvent& event) override;
    void itemSelectionChanged(bool isNowSelected) override;
    juce::var getDragSourceDescription() override;
    juce::String getTooltip() override;

private:
    // The row shown for this item, or null.
    KvTracksTreeViewComponentTrack* row();

    juce::Uuid m_track_id;
};
} // namespace KV::UI
