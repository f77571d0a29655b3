#pragma once

#include "Utilities/KvEnumNames.h"

#include <cstdint>

namespace KV::ProjectHandling
{
// What the open project holds and what is out of date; single bits combined
// in one 32-bit word. The enumerator names are the texts the log shows.
#define KV_PROJECT_STATE_FLAGS_LIST(X)                                                            \
    X(Empty, 0)                                                                                   \
    X(IsTemporary, 1)                                                                             \
    X(IsSaved, 2)                                                                                 \
    X(HasTrackData, 4)                                                                            \
    X(HasGrooveData, 8)                                                                           \
    X(HasAnalysisData, 16)                                                                        \
    X(HasPreviewData, 32)                                                                         \
    X(GrooveNeedsUpdate, 64)                                                                      \
    X(AnalysisNeedsUpdate, 128)                                                                   \
    X(PreviewNeedsUpdate, 256)

KV_ENUM_PLAIN(ProjectStateFlags, std::uint32_t, KV_PROJECT_STATE_FLAGS_LIST)
#undef KV_PROJECT_STATE_FLAGS_LIST

constexpr ProjectStateFlags operator|(ProjectStateFlags a, ProjectStateFlags b) noexcept
{
    return static_cast<ProjectStateFlags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
} // namespace KV::ProjectHandling
