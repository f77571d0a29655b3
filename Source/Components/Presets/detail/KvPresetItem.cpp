/*
 * Keeps a preset's settings snapshot and its descriptor in step with the project's current
 * settings. Snapshots are filled from the preset cache or from another item, and applying one goes
 * the other way, first into the cache and then into the project. Equality is decided by comparing
 * hashes, and the descriptor's modified flag is derived from that comparison after a snapshot is
 * taken or cloned. Changes of the project's settings elsewhere do not reach the flag until
 * updateModifiedFlag is called again.
 */
#include "Components/Presets/detail/KvPresetItem.h"

#include "Components/Presets/detail/KvPresetCache.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Preset
{
namespace
{
KV::Data::KvNotificationChangeInfo presetContext()
{
    return KV::Data::KvNotificationChangeInfo(KV::Data::KvNotificationAction::Preset_General);
}
} // namespace

KvPresetItem::KvPresetItem(std::string name) : m_preset(std::make_shared<KvPreset>(std::move(name)))
{
    takeCurrentSettings();
}

// The comma expression creates the notification context as a temporary that lives until m_settings
// has been initialised, so the settings are copied while the preset action is in force.
KvPresetItem::KvPresetItem(const KvPresetItem& other)
    : m_settings((presetContext(), other.m_settings)), m_preset(other.m_preset), m_filename(other.m_filename)
{
}

// The inhibitor and the context must exist before the new item's settings are assigned, and both
// last until the return. The flag is computed last because it compares the finished snapshot with
// the cache.
KvPresetItem::Ptr KvPresetItem::clone(CloneType type) const
{
    KV::Data::KvProjectDataChangePropagationInhibitor inhibitor(
        KV::Data::InhibitionType::CurrentThread, KV::Data::KvProjectDataChangePropagationInhibitor::StartAtOnce);
    KV::Data::KvNotificationChangeInfo context(KV::Data::KvNotificationAction::Preset_General);
    KV_PRECONDITION(m_preset->isValid());

    auto item = std::make_shared<KvPresetItem>();
    item->m_preset = m_preset->clone(type);
    item->m_settings.assignFrom(m_settings, KV::Data::SettingsChangeOrigin::NoMessage);
    item->updateModifiedFlag();
    return item;
}

void KvPresetItem::applyPresetSettings(KV::Data::SendNotification send)
{
    // The cache is updated before the early return below, so it holds this snapshot even when the
    // project needs no assignment.
    KV_PRECONDITION(m_preset->isValid());
    if (const auto cache = KvPresetCache::getInstance())
        cache->setSettings(m_settings);

    const auto access =
        KV::ProjectHandling::KvProjectDataLock::getAccessWithoutLocking(KV::ProjectHandling::AccessType::Write);
    // The project holds these settings already (a preset just saved from
    // them): nothing changes, so nobody is told of a change.
    if (send == KV::Data::SendNotification::No && access.getProjectSettingsConst().getHash() == m_settings.getHash())
        return;
    const auto origin = send == KV::Data::SendNotification::No ? KV::Data::SettingsChangeOrigin::ProjectOrPreset
                                                               : KV::Data::SettingsChangeOrigin::ProjectFileOrDefaultPreset;
    access.getProjectSettings().assignFrom(m_settings, origin);
}

// Without a cache the snapshot keeps what it held, and the flag update then marks the preset as
// modified, since equality is false in that case.
void KvPresetItem::takeCurrentSettings()
{
    KV::Data::KvNotificationChangeInfo context(KV::Data::KvNotificationAction::Preset_General);
    if (const auto cache = KvPresetCache::getInstance())
        m_settings.assignFrom(cache->getSettings(), KV::Data::SettingsChangeOrigin::NoMessage);
    updateModifiedFlag();
}

void KvPresetItem::updateModifiedFlag()
{
    if (m_preset)
        m_preset->setModified(!isEqualToCurrentSettings());
}

bool KvPresetItem::isEqualToCurrentSettings() const
{
    const auto cache = KvPresetCache::getInstance();
    return cache && cache->getSettingsHash() == m_settings.getHash();
}

std::uint64_t KvPresetItem::getHash() const
{
    namespace Hash = KV::Data::ValueHash;
    // Snapshot and descriptor both feed the hash, so the container can notice a change in either.
    // A missing descriptor counts as 0.
    std::uint64_t seed = Hash::combine(0, m_settings.getHash());
    return Hash::combine(seed, m_preset ? m_preset->getHash() : 0);
}
} // namespace KV::Preset
