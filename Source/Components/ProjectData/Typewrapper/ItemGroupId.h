/*
 * Declares the group ids from one X-macro list, which is handed to KV_ENUM_CLASS. Each entry
 * carries its own number, so moving an entry leaves its value alone, and a new one needs a number
 * not yet taken. A zero-initialised id is Unknown, not NotSet, which is 1.
 */
#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// The item group of a data record. NotSet also marks that no group change is
// running on a thread.
#define KV_ITEM_GROUP_ID_LIST(X)                                                                     \
    X(Unknown, 0) X(NotSet, 1) X(AudioEffectsBase, 2) X(AudioEffectsContainer, 3)                    \
    X(AudioEffectDCBlocker, 4) X(AudioEffectElliptic, 5) X(AudioEffectGain, 6)                       \
    X(AudioEffectHighPass, 7) X(AudioEffectLowPass, 8) X(AudioEffectHighShelf, 9)                    \
    X(AudioEffectLowShelf, 10) X(ProjectData, 11) X(SideData, 12) X(SideMetadata, 13)                \
    X(ProjectSettings, 14) X(LayoutSettings, 15) X(TrackData, 16) X(ApplicationSettings, 17)         \
    X(ApplicationGeneralSettings, 18) X(ApplicationDataSettings, 19)                                 \
    X(ApplicationExportPreviewSettings, 20) X(ApplicationExportLatheMasterSettings, 21)              \
    X(ApplicationExportIssueSettings, 22) X(ProjectMetadata, 23) X(ProjectAnalysisSettings, 24)      \
    X(ProjectDebugSettings, 25) X(ProjectGrooveSettings, 26) X(ProjectLatheSettings, 27)             \
    X(ProjectPitchControlSettings, 28) X(ProjectPreviewSettings, 29) X(ProjectRecordSettings, 30)    \
    X(ProjectAnalysisIssue, 31)
// The list is expanded here, so the #undef can only follow this line; after it the helper macro no
// longer reaches files that include this header.
KV_ENUM_CLASS(ItemGroupId, std::int32_t, KV_ITEM_GROUP_ID_LIST)
#undef KV_ITEM_GROUP_ID_LIST
} // namespace KV::Data
