#pragma once

#include <cstdint>

namespace KV::Fuzz
{
// What a target and the seeds written for it must agree on.

// The preset id the preset target names its input by (the loader refuses a
// file whose name is not the id it holds), and the id of the seed presets.
inline constexpr const char* PresetId = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

// The first byte of a project documents input: which document the rest is.
enum class ProjectDocument : std::uint8_t
{
    Metadata = 0,
    Settings = 1,
    Sides = 2
};
inline constexpr int ProjectDocumentCount = 3;

// The master files beside an older project document ("config.json"), written
// by the older project file target into its working directory, and named by
// its seeds.
struct MasterFileSeed
{
    const char* name;
    int length;
};
inline constexpr MasterFileSeed LegacyMasterFiles[] = {{"master_a", 300}, {"master_b", 150}};
} // namespace KV::Fuzz
