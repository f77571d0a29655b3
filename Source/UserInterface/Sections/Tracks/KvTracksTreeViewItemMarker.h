#pragma once

#include <cstdint>

#include "Components/ProjectData/Tracks/KvMarkerType.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemBase.h"

namespace KV::UI
{
// One lead-in or lead-out marker of a side, held by value.
struct KvMarkerInfo
{
    KvMarkerType type = KvMarkerType::LeadIn;
    std::int32_t start_sample = 0;
    std::int32_t sample_count = 0;
};

// The item of a marker row; read-only, never dragged.
class KvTracksTreeViewItemMarker : public KvTracksTreeViewItemBase
{
public:
    KvTracksTreeViewItemMarker(KvMarkerInfo marker, int sideIndex);
    ~KvTracksTreeViewItemMarker() override;

    KvMarkerInfo& getMarker() noexcept { return m_marker; }

    bool mightContainSubItems() override { return false; }
    int getItemHeight() const override { return 25; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void itemSelectionChanged(bool isNowSelected) override;

private:
    KvMarkerInfo m_marker;
};
} // namespace KV::UI
