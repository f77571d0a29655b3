/*
 * Ties a marker to its row component and reports when the row is selected.
 */
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemMarker.h"

#include "UserInterface/Sections/Tracks/KvTracksTreeRowActions.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentMarker.h"

namespace KV::UI
{
// A marker belongs to a side but is no track, so track index and start sample are -1; its own
// start stays in m_marker.
KvTracksTreeViewItemMarker::KvTracksTreeViewItemMarker(KvMarkerInfo marker, int sideIndex)
    : KvTracksTreeViewItemBase(sideIndex, -1, -1, true, false), m_marker(marker)
{
}

KvTracksTreeViewItemMarker::~KvTracksTreeViewItemMarker() = default;

std::unique_ptr<juce::Component> KvTracksTreeViewItemMarker::createItemComponent()
{
    return std::make_unique<KvTracksTreeViewComponentMarker>(*this);
}

void KvTracksTreeViewItemMarker::itemSelectionChanged(bool isNowSelected)
{
    repaintItem();
    if (isNowSelected)
        KvTracksTreeRowActions::postMessage(KV::Messaging::KvMessageId::TrackSelectionChanged);
}
} // namespace KV::UI
