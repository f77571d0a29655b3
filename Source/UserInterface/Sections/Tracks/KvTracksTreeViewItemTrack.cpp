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

void KvTracksTreeViewItemTrack::itemClicked(const juce::MouseEvent&)
{
    auto* view = getOwnerView();
    if (auto* row = view != nullptr ? dynamic_cast<KvTracksTreeViewComponentTrack*>(
                                          KvTracksTreeView::getRowComponent(*view, this))
                                    : nullptr)
        row->handleItemClick();
}

void KvTracksTreeViewItemTrack::itemDoubleClicked(const juce::MouseEvent& event)
{
    auto* view = getOwnerView();
    if (auto* row = view != nullptr ? dynamic_cast<KvTracksTreeViewComponentTrack*>(
                                          KvTracksTreeView::getRowComponent(*view, this))
                                    : nullptr)
        row->handleItemDoubleClick(event);
}

void KvTracksTreeViewItemTrack::itemSelectionChanged(bool isNowSelected)
{
    repaintItem();
    if (isNowSelected)
        KvTracksTreeRowActions::postMessage(KV::Messaging::KvMessageId::TrackSelectionChanged);
}

juce::var KvTracksTreeViewItemTrack::getDragSourceDescription()
{
    if (isReadOnly())
        return {};
    const std::int32_t indexes[2] = {getSideIndex(), getTrackIndex()};
    return juce::var(juce::MemoryBlock(indexes, sizeof(indexes)));
}
} // namespace KV::UI
