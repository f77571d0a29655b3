/*
 * Builds the tree branch of one record side and turns a drop of track rows on it into a move
 * request. The constructor adds one child per track, numbered by side and position and given the
 * sample at which it starts. A drop reads the tree's selection instead of the drag description,
 * gathers the side and track indexes and posts them as an asynchronous event, so the project data
 * is not changed here.
 */
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemSide.h"

#include <algorithm>

#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectData/Tracks/KvTrack.h"
#include "Infrastructure/StateMachine/KvEventMoveTracks.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeRowActions.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentSide.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemTrack.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
KvTracksTreeViewItemSide::KvTracksTreeViewItemSide(KV::Data::KvSide& side, int sideIndex, bool readOnly,
                                                   bool currentSide)
    : KvTracksTreeViewItemBase(sideIndex, -1, -1, readOnly, currentSide), m_side_id(side.getUuid())
{
    // Sum of the sample counts of the tracks before t: lengths of 100, 250 and 80 give starts of
    // 0, 100 and 350.
    int start = 0;
    auto& tracks = side.getTracksRef();
    for (int t = 0; t < static_cast<int>(tracks.size()); ++t)
    {
        addSubItem(new KvTracksTreeViewItemTrack(tracks[static_cast<std::size_t>(t)], sideIndex, t, start, readOnly));
        start += tracks[static_cast<std::size_t>(t)].getSampleCount();
    }
}

KvTracksTreeViewItemSide::~KvTracksTreeViewItemSide()
{
    clearSubItems();
}

void KvTracksTreeViewItemSide::itemOpennessChanged(bool isNowOpen)
{
    // Undoes a collapse at once. The nested call arrives with true and does nothing, so this does
    // not loop.
    if (!isNowOpen)
        setOpen(true);
}

std::unique_ptr<juce::Component> KvTracksTreeViewItemSide::createItemComponent()
{
    return std::make_unique<KvTracksTreeViewComponentSide>(*this);
}

void KvTracksTreeViewItemSide::itemSelectionChanged(bool isNowSelected)
{
    repaintItem();
    if (isNowSelected)
        KvTracksTreeRowActions::postMessage(KV::Messaging::KvMessageId::TrackSelectionChanged);
}

void KvTracksTreeViewItemSide::itemDropped(const juce::DragAndDropTarget::SourceDetails&, int insertIndex)
{
    auto* view = getOwnerView();
    if (view == nullptr || view->getNumSelectedItems() <= 0)
        return;

    KV::StateMachine::KvSideTrackIndexArray pairs;
    bool move = false;
    for (int i = 0; i < view->getNumSelectedItems(); ++i)
    {
        auto* track = dynamic_cast<KvTracksTreeViewItemTrack*>(view->getSelectedItem(i));
        if (track == nullptr)
        {
            KV_ASSERT(!"Unknown TreeView Item Dropped");
            continue;
        }
        const int s = track->getSideIndex();
        const int t = track->getTrackIndex();
        // The insert index counts the gaps between rows: for track 2 of this side, gaps 2 and 3
        // lie right before and after it, so a drop there moves nothing.
        if (i == 0)
            move = !(s == getSideIndex() && (t == insertIndex || t + 1 == insertIndex));
        pairs.add({s, t});
    }
    if (!move)
        return;
    // Rows may be selected in a different order. Sorted by side, then track, (1,0), (0,3), (0,1)
    // becomes (0,1), (0,3), (1,0).
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& a, const auto& b)
              { return a.side_index != b.side_index ? a.side_index < b.side_index : a.track_index < b.track_index; });
    KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventMoveTracks>(
        pairs, KV::StateMachine::KvSideTrackIndex{getSideIndex(), insertIndex});
}
} // namespace KV::UI
