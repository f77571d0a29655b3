/*
 * Links a track's node in the tree to the row component drawn for it. Clicks, double clicks and
 * the tooltip look the row up afresh, and do nothing or give an empty text when there is none.
 * Selecting the item posts a message, and dragging it hands out its side and track index.
 */
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemTrack.h"

#include <cstdint>
#include <cstring>

#include "Components/ProjectData/Tracks/KvTrack.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeRowActions.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeView.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentTrack.h"

namespace KV::UI
{
KvTracksTreeViewItemTrack::KvTracksTreeViewItemTrack(KV::Data::KvTrack& track, int sideIndex, int trackIndex,
                                                     int startSample, bool readOnly)
    : KvTracksTreeViewItemBase(sideIndex, trackIndex, startSample, readOnly, false),
      m_track_id(track.getUuid())
{
}

KvTracksTreeViewItemTrack::~KvTracksTreeViewItemTrack() = default;

std::unique_ptr<juce::Component> KvTracksTreeViewItemTrack::createItemComponent()
{
    return std::make_unique<KvTracksTreeViewComponentTrack>(*this);
}

// The row is found through the owning view and not stored, so no pointer to it can go stale. Null
// when the item is in no view, or when the row is missing or of another type.
KvTracksTreeViewComponentTrack* KvTracksTreeViewItemTrack::row()
{
    auto* view = getOwnerView();
    return view != nullptr
               ? dynamic_cast<KvTracksTreeViewComponentTrack*>(KvTracksTreeView::getRowComponent(*view, this))
               : nullptr;
}

void KvTracksTreeViewItemTrack::itemClicked(const juce::MouseEvent&)
{
    if (auto* shown = row())
        shown->handleItemClick();
}

void KvTracksTreeViewItemTrack::itemDoubleClicked(const juce::MouseEvent& event)
{
    if (auto* shown = row())
        shown->handleItemDoubleClick(event);
}

juce::String KvTracksTreeViewItemTrack::getTooltip()
{
    // The whole title, which a narrow panel cuts short.
    auto* shown = row();
    return shown != nullptr && !shown->titleLabel().isBeingEdited() ? shown->titleLabel().getText() : juce::String();
}

void KvTracksTreeViewItemTrack::itemSelectionChanged(bool isNowSelected)
{
    repaintItem();
    if (isNowSelected)
        KvTracksTreeRowActions::postMessage(KV::Messaging::KvMessageId::TrackSelectionChanged);
}

juce::var KvTracksTreeViewItemTrack::getDragSourceDescription()
{
    // JUCE starts no drag for an empty var, so a read-only track cannot be picked up.
    if (isReadOnly())
        return {};
    // Eight bytes, the side index first, then the track index. A reader has to use the same order
    // and width.
    const std::int32_t indexes[2] = {getSideIndex(), getTrackIndex()};
    return juce::var(juce::MemoryBlock(indexes, sizeof(indexes)));
}
} // namespace KV::UI
