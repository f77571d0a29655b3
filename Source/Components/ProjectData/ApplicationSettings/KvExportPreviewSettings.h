/*
 * Declares the record of preview export choices: an audio format, three flags and a target path.
 * The constructor completes the items, and the methods handle them together as one record.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/ApplicationSettings/KvDisplayUnits.h"
#include "Components/ProjectData/ApplicationSettings/KvExportAudioFormat.h"
#include "Components/ProjectData/ApplicationSettings/KvExportIssueFormat.h"
#include "Components/ProjectData/Issues/KvIssueFilter.h"
#include "Components/ProjectData/Issues/KvIssueSorting.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsItems.h"
#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"

namespace cereal
{
// A declaration is enough for the reference parameters below; the source file needs the full type.
class JSONOutputArchive;
class JSONInputArchive;
} // namespace cereal

namespace KV::Data
{
// The last choices of the analog preview export.
class KvExportPreviewSettings
{
public:
    KvExportPreviewSettings();
    // Does not run the default constructor, so the setup done there reaches the copy only through
    // the items' own copying.
    KvExportPreviewSettings(const KvExportPreviewSettings& other) = default;
    KvExportPreviewSettings& operator=(const KvExportPreviewSettings& other) = default;

    // Copies as one change of the item group.
    void assignFrom(const KvExportPreviewSettings& other);
    std::size_t getHash() const;

    void save(cereal::JSONOutputArchive& archive, std::uint32_t version) const;
    void load(cereal::JSONInputArchive& archive, std::uint32_t version);

private:
    KV_DATA_CLASS_BEGIN(ApplicationExportPreviewSettings);

public:
    KvSettingsEnumItem<KvExportAudioFormat> m_export_audio_format{ItemId::ExportAudioFormat};
    // Tracks are merged in a new record, while normalizing and including issues start switched
    // off.
    KvSettingsFlagItem m_export_merge_tracks{ItemId::ExportMergeTracks, true};
    KvSettingsFlagItem m_export_normalize_audio{ItemId::ExportNormalizeAudio, false};
    KvSettingsFlagItem m_export_include_issues{ItemId::ExportIncludeIssues, false};
    // The issue export record uses the same item id, so the id alone does not tell the two paths
    // apart.
    KvSettingsFileItem m_export_path{ItemId::ExportPath};

private:
    KV_DATA_CLASS_END(ApplicationExportPreviewSettings);
};
} // namespace KV::Data

// The version cereal stores for this type. load does not look at it, so raising the number alone
// changes nothing in how a document is read.
CEREAL_CLASS_VERSION(KV::Data::KvExportPreviewSettings, 200)
