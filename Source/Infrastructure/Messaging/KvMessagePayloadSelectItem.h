#pragma once

#include <cstdint>
#include <string>

#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"
#include "Utilities/KvEnumNames.h"
#include "Utilities/StringConcat.h"

namespace KV::Messaging
{
// The kind of tracks-tree item SelectItem names.
#define KV_TRACK_SECTION_ITEM_TYPE_LIST(X) X(Unknown, 0) X(Root, 1) X(Side, 2) X(Track, 3)
KV_ENUM_CLASS(TrackSectionItemType, std::int32_t, KV_TRACK_SECTION_ITEM_TYPE_LIST)
#undef KV_TRACK_SECTION_ITEM_TYPE_LIST

// The tree item to select: its kind, side index and track index.
class KvMessagePayloadSelectItem : public KvMessagePayloadParameterTemplate<TrackSectionItemType, int, int>
{
public:
    KvMessagePayloadSelectItem(TrackSectionItemType type, int side_index, int track_index)
        : KvMessagePayloadParameterTemplate(type, side_index, track_index)
    {
    }

    TrackSectionItemType getType() const noexcept { return get<0>(); }
    int getSideIndex() const noexcept { return get<1>(); }
    int getTrackIndex() const noexcept { return get<2>(); }

    // "Type: " + type name + ", SideIndex:" + side + ", TrackIndex:" + track
    std::string describe() const override
    {
        Orlisk::Lib::Util::StringConcat text;
        text << "Type: " << KV::Enum::name(getType()) << ", SideIndex:" << getSideIndex()
             << ", TrackIndex:" << getTrackIndex();
        return text.toString();
    }
};
} // namespace KV::Messaging
