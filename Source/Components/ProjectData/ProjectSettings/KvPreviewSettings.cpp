/*
 * Sets up the stylus and cartridge choices of the analog preview, copies them quietly and saves
 * them as JSON. Unlike records that follow the display units, this one registers for nothing, so
 * it needs no destructor of its own.
 */
#include "Components/ProjectData/ProjectSettings/KvPreviewSettings.h"

#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsMessages.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeJson.h"

namespace KV::Data
{
KvPreviewSettings::KvPreviewSettings()
{
    m_preview_stylus.setValuePool({KvPreviewStylus::Spherical, KvPreviewStylus::Elliptical, KvPreviewStylus::SuperFine},
                                  KvPreviewStylus::Elliptical);
    // MovingIron is a cartridge type but not one the preview offers.
    m_preview_cartridge.setValuePool(
        {KvPreviewCartridge::MovingMagnet, KvPreviewCartridge::MovingCoil, KvPreviewCartridge::StrainGauge},
        KvPreviewCartridge::MovingMagnet);
}

void KvPreviewSettings::assignFrom(const KvPreviewSettings& other, SettingsChangeOrigin origin)
{
    // Must stand before the assignment, as it holds notifications back from its construction on.
    // It lasts to the end of the function, so the message below is posted while they are still
    // held.
    KvProjectDataChangePropagationInhibitor inhibitor(InhibitionType::CurrentThread,
                                                      KvProjectDataChangePropagationInhibitor::StartAtOnce);
    *this = other;
    if (origin != SettingsChangeOrigin::NoMessage)
        SettingsMessages::postSettingsChanged<KV::Messaging::KvMessageId::PreviewSettingsChanged>();
}

std::size_t KvPreviewSettings::getHash() const
{
    return ValueHash::combined(m_preview_stylus, m_preview_cartridge);
}

void KvPreviewSettings::save(cereal::JSONOutputArchive& archive, std::uint32_t) const
{
    archive(m_preview_stylus, m_preview_cartridge);
}

void KvPreviewSettings::load(cereal::JSONInputArchive& archive, std::uint32_t)
{
    // Reads in the order save() writes, stylus first; the two lists must stay alike.
    archive(m_preview_stylus, m_preview_cartridge);
}
} // namespace KV::Data
