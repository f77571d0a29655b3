#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_Presets.h"
#include "Test/AutomatedTest/TestCases/TestPrePostSteps.h"

#include <algorithm>

#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Test/AutomatedTest/KvAutomatedTestStatusLineHandler.h"
#include "Test/Utilities/KvTestVerify.h"
#include "Utilities/FinalAction.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/KvTimeMeasurement.h"

#include <cstdint>
#include <exception>
#include <utility>

namespace KV::Test::AutomatedTest
{
using KV::Preset::KvPreset;
using KV::Preset::KvPresetPtrVector;
using KV::Preset::PresetType;
using KV::Preset::Result;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
using KV::Test::Util::KvTestVerify;

namespace
{
// The numbers of user, factory and all presets one change of the preset list
// must leave: taken when the checker is made, compared by check(). The check
// is called explicitly after the change; the destructor checks nothing, so a
// failed check never has to leave a destructor.
class KvSizeChecker
{
public:
    KvSizeChecker(KV::Preset::KvIPresetHandler* handler, int change) : m_preset_handler(handler)
    {
        if (m_checks_disabled)
            return;
        m_expected_user = count(PresetType::User) + change;
        m_expected_factory = count(PresetType::Factory);
        m_expected_all = count(PresetType::Both) + change;
    }
    virtual ~KvSizeChecker() = default;

    KvSizeChecker(const KvSizeChecker&) = delete;
    KvSizeChecker& operator=(const KvSizeChecker&) = delete;

    void check() const
    {
        if (m_checks_disabled)
            return;
        KvTestVerify::verify(count(PresetType::User) == m_expected_user);
        KvTestVerify::verify(count(PresetType::Both) == m_expected_all);
        KvTestVerify::verify(count(PresetType::Factory) == m_expected_factory);
    }

    // While set, checkers made or checked do nothing.
    static inline bool m_checks_disabled = false;

private:
    std::int64_t count(PresetType type) const
    {
        return static_cast<std::int64_t>(m_preset_handler->getPresets(type).size());
    }

    KV::Preset::KvIPresetHandler* m_preset_handler = nullptr;
    std::int64_t m_expected_user = 0;
    std::int64_t m_expected_factory = 0;
    std::int64_t m_expected_all = 0;
};

constexpr const char* DefaultUserPresetName = "AT: New added preset";

// The stored preset of that id, as the handler hands it out now.
KvPreset::Ptr findStoredPreset(KV::Preset::KvIPresetHandler& handler, const KV::Preset::PresetId& id)
{
    for (auto& preset : handler.getPresets(PresetType::Both))
        if (preset->getId() == id)
            return preset;
    return {};
}
} // namespace

KvAutomatedTestCases_Presets::KvAutomatedTestCases_Presets()
    : KvAutomatedTestCasesBase(TestCasesId::Presets),
      m_preset_handler(InterfaceManager().getInterface<KV::Preset::KvIPresetHandler>()),
      m_factory_presets(m_preset_handler->getPresets(PresetType::Factory))
{
}

KvAutomatedTestCases_Presets::~KvAutomatedTestCases_Presets() = default;

void KvAutomatedTestCases_Presets::run(std::shared_ptr<KvTestExecutionParameters>)
{
    shortTest();
    bulkTest(50);
}

void KvAutomatedTestCases_Presets::shortTest()
{
    const KvPreset::Ptr default_preset = getDefaultPreset();
    // Puts the default of the start back on every way out. A failure here
    // is logged: the guard runs while an exception may be passing.
    const auto restore_default = Orlisk::Lib::Util::finally([this, default_preset]() {
        if (!default_preset)
        {
            KV_LOG(Error, Test, "Presets short test: no default preset to restore.");
            return;
        }
        try
        {
            KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
            m_preset_handler->setDefaultPreset(default_preset);
        }
        catch (const std::exception& error)
        {
            KV_LOG(Error, Test, "Presets short test: restoring the default preset failed: " << error.what());
        }
        catch (...)
        {
            KV_LOG(Error, Test, "Presets short test: restoring the default preset failed.");
        }
    });

    applyAllFactoryPresets();
    bulkTest(10);
    testDefault();
}

KvPreset::Ptr KvAutomatedTestCases_Presets::getDefaultPreset() const
{
    KvPreset::Ptr default_preset;
    for (auto& preset : m_preset_handler->getPresets(PresetType::Both))
    {
        if (preset->isDefaultPreset())
        {
            default_preset = preset;
            break;
        }
    }
    KV_POSTCONDITION(default_preset.operator bool());
    return default_preset;
}

void KvAutomatedTestCases_Presets::applyAllFactoryPresets()
{
    TestPrePostSteps test_steps(this, KV_SOURCE_LOCATION);
    KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);

    for (const auto& preset : m_factory_presets)
    {
        // The first application may fail (a preset applied the first time after
        // a start); the second must not.
        m_preset_handler->applyPreset(preset->getId());
        KvTestVerify::verify(m_preset_handler->applyPreset(preset->getId()) == Result::Ok);
    }
    m_preset_handler->applyDefaultPreset();
    KvTestVerify::verify(m_preset_handler->applyDefaultPreset() == Result::Ok);
}

void KvAutomatedTestCases_Presets::testDefault()
{
    TestPrePostSteps test_steps(this, KV_SOURCE_LOCATION);
    KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);

    for (const auto& preset : m_preset_handler->getPresets(PresetType::Both))
    {
        KvSizeChecker size_checker(m_preset_handler, 0);
        m_preset_handler->setDefaultPreset(preset);
        for (const auto& other : m_preset_handler->getPresets(PresetType::Both))
            if (!(other->getId() == preset->getId()))
                KvTestVerify::verify(!other->isDefaultPreset());
        size_checker.check();
    }
}

void KvAutomatedTestCases_Presets::bulkTest(int count)
{
    TestPrePostSteps test_steps(this, KV_SOURCE_LOCATION);
    KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);

    // The checkers of the single changes are off during the bulk test; this
    // one sees that everything added was deleted again.
    const KvSizeChecker whole_test_checker(m_preset_handler, 0);
    {
        const bool checks_were_disabled = KvSizeChecker::m_checks_disabled;
        KvSizeChecker::m_checks_disabled = true;
        const auto restore_checks = Orlisk::Lib::Util::finally(
            [checks_were_disabled]() { KvSizeChecker::m_checks_disabled = checks_were_disabled; });

        KV::Util::KvTimeMeasurement measurement("Presets bulk test");
        KvPresetPtrVector user_presets;
        KvPresetPtrVector duplicated_presets;

        for (int i = 0; i < count; ++i)
        {
            KV::Test::KvAutomatedTestStatusLineHandler::setAdditionalText(std::to_string(i));

            KvSizeChecker user_checker(m_preset_handler, 1);
            const auto user_preset = addUserPreset("MyUserPreset");
            if (user_preset)
                user_presets.push_back(user_preset);
            modifyPresetMetadata(user_preset, "TestPreset", "MyNewDesc");
            user_checker.check();

            KvSizeChecker duplicate_checker(m_preset_handler, 1);
            const auto duplicated_preset = duplicateFactoryPreset();
            if (duplicated_preset)
                duplicated_presets.push_back(duplicated_preset);
            modifyPresetMetadata(duplicated_preset, "TestFPreset", "MyNewFDesc");
            duplicate_checker.check();
        }
        measurement.addTimestamp("After add/modify_metadata");

        checkPresetsModified(duplicated_presets);
        checkPresetsModified(user_presets);
        measurement.addTimestamp("After add/modify_setting");

        for (const auto& preset : user_presets)
            deleteUserPreset(preset);
        for (const auto& preset : duplicated_presets)
            deleteUserPreset(preset);

        measurement.logTimestamps();
    }
    whole_test_checker.check();
}

KvPreset::Ptr KvAutomatedTestCases_Presets::addUserPreset(std::string name)
{
    if (name.empty())
        name = DefaultUserPresetName;
    KvSizeChecker size_checker(m_preset_handler, 1);
    KvPreset::Ptr created;
    KvTestVerify::verify(m_preset_handler->addPreset(PresetType::User, std::move(name), created) == Result::Ok);
    size_checker.check();
    return created;
}

KvPreset::Ptr KvAutomatedTestCases_Presets::duplicateFactoryPreset()
{
    // Without a factory preset there is nothing to copy: the test fails.
    KvTestVerify::verify(!m_factory_presets.empty());
    if (m_factory_presets.empty())
        return {};
    KvSizeChecker size_checker(m_preset_handler, 1);
    KvPreset::Ptr created;
    KvTestVerify::verify(m_preset_handler->duplicatePreset(m_factory_presets.front(), created) == Result::Ok);
    size_checker.check();
    return created;
}

void KvAutomatedTestCases_Presets::modifyPresetMetadata(KvPreset::Ptr preset, std::string name,
                                                        std::string description)
{
    KvTestVerify::verify(preset != nullptr);
    if (!preset)
        return;
    KvSizeChecker size_checker(m_preset_handler, 0);
    preset->setDescription(description);
    preset->setName(name);
    m_preset_handler->modifyPreset(preset, KV::Preset::ModifyType::Metadata);
    // The handler hands out copies: the stored preset is the one to read back.
    const auto stored = findStoredPreset(*m_preset_handler, preset->getId());
    KvTestVerify::verify(stored != nullptr);
    if (stored)
    {
        KvTestVerify::verify(stored->getName() == name);
        KvTestVerify::verify(stored->getDescription() == description);
    }
    size_checker.check();
}

void KvAutomatedTestCases_Presets::deleteUserPreset(KvPreset::Ptr preset)
{
    KvSizeChecker size_checker(m_preset_handler, -1);
    KvTestVerify::verify(m_preset_handler->deletePreset(std::move(preset)) == Result::Ok);
    size_checker.check();
}

void KvAutomatedTestCases_Presets::checkPresetsModified(KvPresetPtrVector presets)
{
    for (std::size_t index = 0; index < presets.size(); ++index)
    {
        // The copies in the list keep the flag of the moment they were made;
        // the handler's list tells whether any preset still equals the
        // current settings, compared as the handler compares them.
        const auto current = m_preset_handler->getPresets(PresetType::Both);
        if (std::any_of(current.begin(), current.end(), [](const auto& preset) { return !preset->isModified(); }))
        {
            // The caller holds the write lock.
            const auto access = KvProjectDataLock::getAccessWithoutLocking(AccessType::Write);
            auto& min_land = access.getProjectSettings().m_layout_settings.m_pitch_control_settings.m_min_land;
            using Millimetre = units::length::millimeter_t;
            const double land = min_land.get().value();
            Millimetre changed((land * 1000.0 + 1.0) / 1000.0);
            // At the top of the range a step up is refused and nothing would
            // change: the land steps down instead, checked as the item checks it.
            if (!min_land.isValid(changed))
                changed = Millimetre((land * 1000.0 - 1.0) / 1000.0);
            KvTestVerify::verify(min_land.set(changed, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                                              Orlisk::Typewrapper::ChangeSource::Setter));
        }
        for (const auto& other : m_preset_handler->getPresets(PresetType::Both))
            KvTestVerify::verify(other->isModified());
    }
}
} // namespace KV::Test::AutomatedTest
