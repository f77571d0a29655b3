/*
 * Holds a process-wide snapshot of project settings with its hash, and the default preset's id.
 * One mutex guards the instance pointer, another the contents. Callers share ownership of the
 * instance, so one they hold outlives resetInstance(). The snapshot is const and replaced whole,
 * which lets getSettings() copy it outside the lock.
 */
#include "Components/Presets/detail/KvPresetCache.h"

#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"

namespace KV::Preset
{
namespace
{
// Copies of the snapshot are made under the preset action, so their value
// changes are never taken for changes of the project.
std::shared_ptr<const KV::Data::KvProjectSettings> copyOf(const KV::Data::KvProjectSettings& settings)
{
    KV::Data::KvNotificationChangeInfo context(KV::Data::KvNotificationAction::Preset_General);
    return std::make_shared<const KV::Data::KvProjectSettings>(settings);
}
} // namespace

KvPresetCache::KvPresetCache()
    : m_settings(copyOf(KV::Data::KvProjectSettings())), m_settings_hash(m_settings->getHash())
{
}

KvPresetCache::Ptr KvPresetCache::getInstance()
{
    std::lock_guard lock(m_instance_mutex);
    return m_instance;
}

void KvPresetCache::createInstance()
{
    auto instance = std::make_shared<KvPresetCache>();
    std::lock_guard lock(m_instance_mutex);
    m_instance = std::move(instance);
}

void KvPresetCache::resetInstance()
{
    // Declared outside the inner block so that, if this was the last owner, the cache is destroyed
    // after the mutex is released.
    Ptr released;
    {
        std::lock_guard lock(m_instance_mutex);
        released = std::move(m_instance);
    }
}

KV::Data::KvProjectSettings KvPresetCache::getSettings() const
{
    std::shared_ptr<const KV::Data::KvProjectSettings> snapshot;
    {
        std::lock_guard lock(m_mutex);
        snapshot = m_settings;
    }
    // Must live until the return value has been copied, which happens before locals are destroyed.
    KV::Data::KvNotificationChangeInfo context(KV::Data::KvNotificationAction::Preset_General);
    return *snapshot;
}

void KvPresetCache::setSettings(const KV::Data::KvProjectSettings& settings)
{
    auto snapshot = copyOf(settings);
    // Hashed before locking to keep the lock short; snapshot and hash are then stored under one
    // lock.
    const std::uint64_t hash = snapshot->getHash();
    std::lock_guard lock(m_mutex);
    m_settings = std::move(snapshot);
    m_settings_hash = hash;
}

std::uint64_t KvPresetCache::getSettingsHash() const
{
    std::lock_guard lock(m_mutex);
    return m_settings_hash;
}

KV::Util::KvUuid KvPresetCache::getDefaultPresetId() const
{
    std::lock_guard lock(m_mutex);
    return m_default_preset_id;
}

void KvPresetCache::setDefaultPresetId(const KV::Util::KvUuid& id)
{
    std::lock_guard lock(m_mutex);
    m_default_preset_id = id;
}
} // namespace KV::Preset
