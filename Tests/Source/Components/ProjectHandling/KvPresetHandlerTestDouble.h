#pragma once

#include "Components/Presets/KvIPresetHandler.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/ProjectSettings/SettingsChangeOrigin.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerInterface.h"
#include "InterfaceManagement/InterfaceManager.h"

#include <atomic>
#include <functional>

namespace KV::Test
{
// The presets service as project handling needs it: applying the default
// preset gives the project the default settings (taken over as from a
// preset file), or fails as the real service does, by a registered error
// and KvError. Registered while it lives.
class KvPresetHandlerTestDouble : public KV::Preset::KvIPresetHandler
{
public:
    KvPresetHandlerTestDouble() { InterfaceManager().setInterface<KV::Preset::KvIPresetHandler>(this); }
    ~KvPresetHandlerTestDouble() override { InterfaceManager().removeInterface<KV::Preset::KvIPresetHandler>(); }

    KvPresetHandlerTestDouble(const KvPresetHandlerTestDouble&) = delete;
    KvPresetHandlerTestDouble& operator=(const KvPresetHandlerTestDouble&) = delete;

    void setRunLevel(RunLevel) override {}

    KV::Preset::Result applyDefaultPreset() override
    {
        ++m_default_applied;
        m_lock_held_when_applied =
            KV::ProjectHandling::KvProjectDataLock::isAccessAllowed(KV::ProjectHandling::AccessType::Write);
        if (m_on_apply)
            m_on_apply();
        if (m_failures_left.load() > 0)
        {
            --m_failures_left;
            KV::ErrorHandling::KvErrorHandlerInterface::setErrorAndThrow<
                KV::ErrorHandling::ErrorCode::Internal::UndefinedEntity>(KV_SOURCE_LOCATION);
        }
        KV::ProjectHandling::KvProjectDataLock::getAccessWithoutLocking(KV::ProjectHandling::AccessType::Write)
            .getProjectSettings()
            .assignFrom(KV::Data::KvProjectSettings(), KV::Data::SettingsChangeOrigin::ProjectFileOrDefaultPreset);
        return KV::Preset::Result::Ok;
    }

    // Runs inside every application of the default preset, before it fails
    // or succeeds; set it before the events that apply the preset are posted.
    void setOnApply(std::function<void()> action) { m_on_apply = std::move(action); }
    // The next `count` applications of the default preset fail.
    void failNextApplications(int count) { m_failures_left = count; }
    int defaultApplied() const { return m_default_applied.load(); }
    bool wasLockHeldWhenApplied() const { return m_lock_held_when_applied.load(); }

    // Not used by project handling.
    KV::Preset::Result addPreset(KV::Preset::PresetType, std::string, KV::Preset::KvPreset::Ptr&) override
    {
        return KV::Preset::Result::Ok;
    }
    KV::Preset::Result duplicatePreset(KV::Preset::KvPreset::Ptr, KV::Preset::KvPreset::Ptr&) override
    {
        return KV::Preset::Result::Ok;
    }
    KV::Preset::Result deletePreset(KV::Preset::KvPreset::Ptr) override { return KV::Preset::Result::Ok; }
    KV::Preset::Result modifyPreset(KV::Preset::KvPreset::Ptr, KV::Preset::ModifyType) override
    {
        return KV::Preset::Result::Ok;
    }
    KV::Preset::Result setDefaultPreset(KV::Preset::KvPreset::Ptr) override { return KV::Preset::Result::Ok; }
    KV::Preset::Result changePosition(const KV::Preset::PresetId&, KV::Preset::PositionChangeDirection, int) override
    {
        return KV::Preset::Result::Ok;
    }
    KV::Preset::KvPresetPtrVector getPresets(KV::Preset::PresetType) override { return {}; }
    KV::Preset::Result applyPreset(const KV::Preset::PresetId&) override { return KV::Preset::Result::Ok; }

private:
    std::atomic<int> m_default_applied{0};
    std::atomic<int> m_failures_left{0};
    std::atomic<bool> m_lock_held_when_applied{false};
    std::function<void()> m_on_apply;
};
} // namespace KV::Test
