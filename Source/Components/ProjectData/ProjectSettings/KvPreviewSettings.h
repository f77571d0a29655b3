#pragma once

#include <cstddef>
#include <cstdint>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/ProjectSettings/KvPreviewCartridge.h"
#include "Components/ProjectData/ProjectSettings/KvPreviewStylus.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsItems.h"
#include "Components/ProjectData/ProjectSettings/SettingsChangeOrigin.h"
#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"

namespace cereal
{
class JSONOutputArchive;
class JSONInputArchive;
} // namespace cereal

namespace KV::Data
{
// The stylus shape and cartridge type chosen for the analog preview. Both are
// held, copied, hashed and saved; the computed preview does not use them.
class KvPreviewSettings
{
public:
    KvPreviewSettings();
    KvPreviewSettings(const KvPreviewSettings& other) = default;
    KvPreviewSettings& operator=(const KvPreviewSettings& other) = default;

    // Copies with the calling thread's notifications held back (no item and
    // no group notification) and, for any origin but NoMessage, posts
    // PreviewSettingsChanged.
    void assignFrom(const KvPreviewSettings& other, SettingsChangeOrigin origin);
    std::size_t getHash() const;

    void save(cereal::JSONOutputArchive& archive, std::uint32_t version) const;
    void load(cereal::JSONInputArchive& archive, std::uint32_t version);

private:
    KV_DATA_CLASS_BEGIN(ProjectPreviewSettings);

public:
    KvSettingsEnumItem<KvPreviewStylus> m_preview_stylus{ItemId::PreviewStylus};
    KvSettingsEnumItem<KvPreviewCartridge> m_preview_cartridge{ItemId::PreviewCartridge};

private:
    KV_DATA_CLASS_END(ProjectPreviewSettings);
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvPreviewSettings, 200)
