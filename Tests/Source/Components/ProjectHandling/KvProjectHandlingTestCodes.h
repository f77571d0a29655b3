#pragma once

#include <cstdint>

#include "Components/ProjectHandling/ProjectStateFlags.h"

namespace KV::Test
{
// Error codes of a project file that cannot be read or written.
inline constexpr int FileNotFound = 50;
inline constexpr int FileCorrupt = 51;
inline constexpr int NoSpace = 55;
inline constexpr int ParsingFailed = 150;
inline constexpr int VersionNotSupported = 151;
inline constexpr int AudioMemoryExceeded = 152;
inline constexpr int TrackLimitExceeded = 154;
inline constexpr int TrackMasterFileMissing = 155;
inline constexpr int TrackMasterFileChanged = 156;
inline constexpr int TrackMasterFileUnreadable = 157;

// Short names of the project state flags, for tables of expected flags.
namespace StateFlags
{
using KV::ProjectHandling::ProjectStateFlags;
inline constexpr std::uint32_t T = ProjectStateFlags::IsTemporary, S = ProjectStateFlags::IsSaved,
                               G = ProjectStateFlags::HasGrooveData, A = ProjectStateFlags::HasAnalysisData,
                               P = ProjectStateFlags::HasPreviewData, GU = ProjectStateFlags::GrooveNeedsUpdate,
                               AU = ProjectStateFlags::AnalysisNeedsUpdate,
                               PU = ProjectStateFlags::PreviewNeedsUpdate,
                               Tracks = ProjectStateFlags::HasTrackData;
} // namespace StateFlags
} // namespace KV::Test
