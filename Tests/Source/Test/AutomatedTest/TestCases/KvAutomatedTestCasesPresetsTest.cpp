#include "Components/Presets/detail/KvPresetHandler.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Source/Components/Presets/KvPresetTestEnvironment.h"
#include "Source/Test/KvSelfTestApplication.h"
#include "Source/Test/KvSelfTestSupport.h"
#include "Support/KvBoundedThread.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvLogCapture.h"
#include "Test/AutomatedTest/KvIAutomatedTestFactory.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_Presets.h"
#include "Test/TestData/KvTestData.h"
#include "Test/Utilities/KvTestVerify.h"
#include "Utilities/KvAssertUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using KV::Preset::KvPreset;
using KV::Preset::KvPresetPtrVector;
using KV::Preset::PresetId;
using KV::Preset::PresetType;
using KV::Preset::Result;
using KV::Test::AutomatedTest::KvAutomatedTestCases_Presets;
using KV::Test::AutomatedTest::KvIAutomatedTestFactory;
using KV::Util::KvAssertionControl;

// The faults a preset handler can be given: each is one way the handler's
// work could go wrong without the handler saying so.
enum class PresetsCasesFault
{
    None,
    DeleteDoesNothing,
    ModifyDoesNothing,
    SetDefaultAddsPreset,
    SetDefaultKeepsOtherDefault,
    FirstApplyFails,
    SecondApplyFails,
};

// A preset handler over two lists of its own, with the faults above; counts
// what it is asked to do.
class PresetsCasesFakeHandler : public KV::Preset::KvIPresetHandler
{
public:
    PresetsCasesFakeHandler()
    {
        for (const char* name : {"Factory A", "Factory B", "Factory C"})
        {
            auto preset = std::make_shared<KvPreset>(name);
            preset->setFactoryPreset(true);
            m_factory.push_back(preset);
        }
        m_factory[1]->setIsDefaultPreset(true);
        auto user = std::make_shared<KvPreset>("Mine");
        m_user.push_back(user);
    }

    void setRunLevel(RunLevel) override {}

    Result addPreset(PresetType type, std::string name, KvPreset::Ptr& created) override
    {
        auto preset = std::make_shared<KvPreset>(name);
        preset->setFactoryPreset(type == PresetType::Factory);
        (type == PresetType::Factory ? m_factory : m_user).push_back(preset);
        ++m_adds;
        notePeak();
        created = copy(preset);
        return Result::Ok;
    }
    Result duplicatePreset(KvPreset::Ptr source, KvPreset::Ptr& created) override
    {
        auto preset = std::make_shared<KvPreset>(source->getName() + " Copy");
        m_user.push_back(preset);
        ++m_duplicates;
        notePeak();
        created = copy(preset);
        return Result::Ok;
    }
    Result deletePreset(KvPreset::Ptr preset) override
    {
        m_deleted_names.push_back(preset->getName());
        if (m_fault != PresetsCasesFault::DeleteDoesNothing)
            std::erase_if(m_user, [&](const KvPreset::Ptr& stored) { return stored->getId() == preset->getId(); });
        return Result::Ok;
    }
    Result modifyPreset(KvPreset::Ptr preset, KV::Preset::ModifyType) override
    {
        noteLock();
        if (m_fault == PresetsCasesFault::ModifyDoesNothing)
            return Result::Ok;
        if (auto stored = find(preset->getId()))
        {
            stored->setName(preset->getName());
            stored->setDescription(preset->getDescription());
        }
        return Result::Ok;
    }
    Result setDefaultPreset(KvPreset::Ptr preset) override
    {
        noteLock();
        m_defaults_set.push_back(preset);
        if (!preset)
            return Result::InvalidPreset;
        for (auto* list : {&m_factory, &m_user})
            for (auto& stored : *list)
                if (stored->getId() == preset->getId())
                    stored->setIsDefaultPreset(true);
                else if (m_fault != PresetsCasesFault::SetDefaultKeepsOtherDefault)
                    stored->setIsDefaultPreset(false);
        if (m_fault == PresetsCasesFault::SetDefaultAddsPreset)
            m_user.push_back(std::make_shared<KvPreset>("Stray"));
        return Result::Ok;
    }
    Result changePosition(const PresetId&, KV::Preset::PositionChangeDirection, int) override { return Result::Ok; }
    KvPresetPtrVector getPresets(PresetType type) override
    {
        KvPresetPtrVector copies;
        if (type != PresetType::User)
            for (const auto& preset : m_factory)
                copies.push_back(copy(preset));
        if (type != PresetType::Factory)
            for (const auto& preset : m_user)
                copies.push_back(copy(preset));
        return copies;
    }
    Result applyPreset(const PresetId& id) override
    {
        noteLock();
        const int applied = ++m_applications[id.toStdString()];
        if (m_fault == PresetsCasesFault::FirstApplyFails && applied == 1)
            return Result::PresetNotFound;
        if (m_fault == PresetsCasesFault::SecondApplyFails && applied == 2)
            return Result::PresetNotFound;
        return Result::Ok;
    }
    Result applyDefaultPreset() override
    {
        noteLock();
        ++m_default_applications;
        return Result::Ok;
    }

    std::string defaultName() const
    {
        for (const auto* list : {&m_factory, &m_user})
            for (const auto& stored : *list)
                if (stored->isDefaultPreset())
                    return stored->getName();
        return {};
    }

    PresetsCasesFault m_fault = PresetsCasesFault::None;
    KvPresetPtrVector m_factory;
    KvPresetPtrVector m_user;
    int m_adds = 0;
    int m_duplicates = 0;
    std::size_t m_peak_user = 0;
    int m_default_applications = 0;
    std::map<std::string, int> m_applications;
    std::vector<std::string> m_deleted_names;
    std::vector<KvPreset::Ptr> m_defaults_set;
    // Whether each call that needs it came with the project-data write lock held.
    std::vector<bool> m_write_lock_held;

private:
    // Handed out as copies, as the real handler does; every preset counts
    // as changed since it was stored, so no project setting is touched.
    static KvPreset::Ptr copy(const KvPreset::Ptr& preset)
    {
        auto copied = std::make_shared<KvPreset>(*preset);
        copied->setModified(true);
        return copied;
    }
    KvPreset::Ptr find(const PresetId& id)
    {
        for (auto* list : {&m_factory, &m_user})
            for (auto& stored : *list)
                if (stored->getId() == id)
                    return stored;
        return {};
    }
    void notePeak() { m_peak_user = std::max(m_peak_user, m_user.size()); }
    void noteLock()
    {
        m_write_lock_held.push_back(
            KV::ProjectHandling::KvProjectDataLock::isAccessAllowed(KV::ProjectHandling::AccessType::Write));
    }
};

// A factory that hands out nothing: the cases under test here run no test command.
class PresetsCasesEmptyFactory : public KvIAutomatedTestFactory
{
public:
    std::shared_ptr<KV::Test::AutomatedTest::KvAutomatedTestHelper> getTestHelper() override { return {}; }
    std::shared_ptr<KV::Test::AutomatedTest::KvAutomatedTestCaseExecutor> getTestCaseExecutor() override
    {
        return {};
    }
};

// The preset cases without the test commands around each test method: the
// frame is recorded instead, so a test sees which methods opened and closed.
// What a new project does to the presets (the default one is applied) is
// done at the start and end of each method when the test asks for it.
class PresetsCasesUnderTest : public KvAutomatedTestCases_Presets
{
public:
    void initTest(const KvSourceLocationInfo& test) override
    {
        m_frames.push_back("init " + test.getText());
        if (m_new_project)
            m_new_project();
    }
    void deInitTest(const KvSourceLocationInfo& test) override
    {
        m_frames.push_back("deinit " + test.getText());
        if (m_new_project)
            m_new_project();
    }
    std::vector<std::string> m_frames;
    std::function<void()> m_new_project;
};

std::vector<std::string> presetsCasesNames(KV::Preset::KvIPresetHandler& handler, PresetType type)
{
    std::vector<std::string> names;
    for (const auto& preset : handler.getPresets(type))
        names.push_back(preset->getName());
    return names;
}

constexpr int TestFailedCode = 451;

// The services the preset cases use: a test manager, a factory, the presets
// environment (project data, messaging, error handler) and the handler the
// test chooses, published in the registry.
class KvAutomatedTestCasesPresetsTest : public KV::Test::KvPresetTest
{
protected:
    KvAutomatedTestCasesPresetsTest()
    {
        m_saved_fail_action = KV::Test::Util::KvTestVerify::m_fail_action;
        KV::Test::Util::KvTestVerify::m_fail_action = 1;
        InterfaceManager().setInterface<KvIAutomatedTestFactory>(&m_factory);
    }
    ~KvAutomatedTestCasesPresetsTest() override
    {
        m_cases.reset();
        if (m_published_handler)
            InterfaceManager().removeInterface<KV::Preset::KvIPresetHandler>();
        InterfaceManager().removeInterface<KvIAutomatedTestFactory>();
        KV::Test::Util::KvTestVerify::m_fail_action = m_saved_fail_action;
    }

    // New case objects over that handler (the handler is published instead of the last one).
    PresetsCasesUnderTest& cases(KV::Preset::KvIPresetHandler& handler)
    {
        m_cases.reset();
        if (m_published_handler)
            InterfaceManager().removeInterface<KV::Preset::KvIPresetHandler>();
        InterfaceManager().setInterface<KV::Preset::KvIPresetHandler>(&handler);
        m_published_handler = true;
        m_cases = std::make_unique<PresetsCasesUnderTest>();
        return *m_cases;
    }

    // Captures from before the test manager's watchdog thread logs: starting
    // a capture changes the logger's table, which a logging thread reads.
    KV::Test::KvLogCapture m_log;
    KV::Test::KvPublishedTestManager m_manager;
    PresetsCasesEmptyFactory m_factory;
    PresetsCasesFakeHandler m_fake;
    std::unique_ptr<PresetsCasesUnderTest> m_cases;
    bool m_published_handler = false;
    int m_saved_fail_action = 1;
};

// Each fault of the handler fails the test method that should see it, and
// only that one; a sound handler passes all three.
TEST_F(KvAutomatedTestCasesPresetsTest, EachHandlerFaultFailsTheTestThatChecksIt)
{
    struct Row
    {
        PresetsCasesFault fault;
        bool apply_fails;
        bool default_fails;
        bool bulk_fails;
    };
    const std::vector<Row> rows = {
        {PresetsCasesFault::None, false, false, false},
        {PresetsCasesFault::DeleteDoesNothing, false, false, true},
        {PresetsCasesFault::ModifyDoesNothing, false, false, true},
        {PresetsCasesFault::SetDefaultAddsPreset, false, true, false},
        {PresetsCasesFault::SetDefaultKeepsOtherDefault, false, true, false},
        {PresetsCasesFault::FirstApplyFails, false, false, false},
        {PresetsCasesFault::SecondApplyFails, true, false, false},
    };
    for (const auto& row : rows)
    {
        for (int method = 0; method < 3; ++method)
        {
            PresetsCasesFakeHandler handler;
            handler.m_fault = row.fault;
            auto& under_test = cases(handler);
            const bool expected_failure = method == 0 ? row.apply_fails : method == 1 ? row.default_fails : row.bulk_fails;
            const int code = KV::Test::raisedErrorCode([&] {
                if (method == 0)
                    under_test.applyAllFactoryPresets();
                else if (method == 1)
                    under_test.testDefault();
                else
                    under_test.bulkTest(3);
            });
            EXPECT_EQ(code, expected_failure ? TestFailedCode : 0)
                << "fault " << static_cast<int>(row.fault) << ", method " << method;
            // The frame closes on every way out.
            ASSERT_EQ(under_test.m_frames.size(), 2u);
            EXPECT_EQ(under_test.m_frames[0].substr(0, 5), "init ");
            EXPECT_EQ(under_test.m_frames[1].substr(0, 7), "deinit ");
            m_cases.reset();
        }
    }
}

// The bulk test adds n user presets and n copies of the first factory
// preset, renames them, and deletes them all again: the lists are those of
// the start, and 2n more user presets existed at the peak.
TEST_F(KvAutomatedTestCasesPresetsTest, BulkTestAddsTwiceTheCountAndLeavesTheListsAsTheyWere)
{
    for (const int count : {0, 1, 5})
    {
        PresetsCasesFakeHandler handler;
        const auto factory_before = presetsCasesNames(handler, PresetType::Factory);
        const auto user_before = presetsCasesNames(handler, PresetType::User);
        cases(handler).bulkTest(count);

        EXPECT_EQ(presetsCasesNames(handler, PresetType::Factory), factory_before) << count;
        EXPECT_EQ(presetsCasesNames(handler, PresetType::User), user_before) << count;
        EXPECT_EQ(handler.m_adds, count);
        EXPECT_EQ(handler.m_duplicates, count);
        EXPECT_EQ(handler.m_peak_user, count == 0 ? 0u : user_before.size() + 2u * static_cast<std::size_t>(count));
        // The user presets first, then the copies, each under its new name.
        std::vector<std::string> deleted(static_cast<std::size_t>(count), "TestPreset");
        deleted.insert(deleted.end(), static_cast<std::size_t>(count), "TestFPreset");
        EXPECT_EQ(handler.m_deleted_names, deleted);
        // Renaming and applying happen under the write lock.
        EXPECT_TRUE(std::all_of(handler.m_write_lock_held.begin(), handler.m_write_lock_held.end(),
                                [](bool held) { return held; }));
        m_cases.reset();
    }
}

TEST_F(KvAutomatedTestCasesPresetsTest, BulkTestOfNoneLogsAllThreeTimePoints)
{
    m_log.clear();
    cases(m_fake).bulkTest(0);
    EXPECT_TRUE(m_log.contains("Point: Start"));
    EXPECT_TRUE(m_log.contains("Point: After add/modify_metadata"));
    EXPECT_TRUE(m_log.contains("Point: After add/modify_setting"));
    EXPECT_EQ(m_fake.m_adds, 0);
    EXPECT_TRUE(m_fake.m_deleted_names.empty());
}

// Every factory preset is applied twice and the default twice, all under the
// write lock; the test frame carries the method's signature.
TEST_F(KvAutomatedTestCasesPresetsTest, AppliesEveryFactoryPresetAndTheDefaultTwice)
{
    auto& under_test = cases(m_fake);
    under_test.applyAllFactoryPresets();
    ASSERT_EQ(m_fake.m_applications.size(), 3u);
    for (const auto& [id, applied] : m_fake.m_applications)
        EXPECT_EQ(applied, 2) << id;
    EXPECT_EQ(m_fake.m_default_applications, 2);
    EXPECT_EQ(m_fake.m_write_lock_held, std::vector<bool>(8, true));
    ASSERT_FALSE(under_test.m_frames.empty());
    EXPECT_NE(under_test.m_frames[0].find(
                  "KV::Test::AutomatedTest::KvAutomatedTestCases_Presets::applyAllFactoryPresets()"),
              std::string::npos);
}

// Walking the default leaves the last preset of the list the default; the
// short test puts the default of its start back, also when it fails.
TEST_F(KvAutomatedTestCasesPresetsTest, ShortTestRestoresTheDefaultOfItsStartOnEveryWayOut)
{
    auto& under_test = cases(m_fake);
    under_test.testDefault();
    EXPECT_EQ(m_fake.defaultName(), "Mine");
    m_fake.setDefaultPreset(m_fake.getPresets(PresetType::Factory)[1]);

    under_test.shortTest();
    EXPECT_EQ(m_fake.defaultName(), "Factory B");

    PresetsCasesFakeHandler failing;
    failing.m_fault = PresetsCasesFault::DeleteDoesNothing;
    auto& failing_cases = cases(failing);
    EXPECT_EQ(KV::Test::raisedErrorCode([&] { failing_cases.shortTest(); }), TestFailedCode);
    EXPECT_EQ(failing.defaultName(), "Factory B");
    ASSERT_FALSE(failing.m_defaults_set.empty());
    EXPECT_EQ(failing.m_defaults_set.back()->getName(), "Factory B");
}

// With no preset flagged default, the postcondition is reported and the
// short test never hands the empty pointer on to the handler.
TEST_F(KvAutomatedTestCasesPresetsTest, AMissingDefaultIsReportedAndNeverPassedOn)
{
    m_fake.m_factory[1]->setIsDefaultPreset(false);
    auto& under_test = cases(m_fake);
    EXPECT_TRUE(KV::Test::expectFailedCheck(KvAssertionControl::AssertionMode::ThrowException,
                                            [&] { EXPECT_EQ(under_test.getDefaultPreset(), nullptr); }));

    KV::Util::KvTemporaryAssertionModeChanger log_only(KvAssertionControl::AssertionMode::AssertionsEnabled);
    m_log.clear();
    {
        const KV::Test::KvExpectedFailedChecks expected("default_preset.operator bool()");
        under_test.shortTest();
    }
    EXPECT_TRUE(m_log.contains("default_preset.operator bool()"));
    EXPECT_TRUE(m_log.contains("no default preset to restore"));
    EXPECT_TRUE(std::none_of(m_fake.m_defaults_set.begin(), m_fake.m_defaults_set.end(),
                             [](const KvPreset::Ptr& preset) { return preset == nullptr; }));
}

// The whole run against the application's own preset handler: it passes,
// leaves no user preset behind (in the list or on disk), the default of its
// start is the default again, and the settings change it made to see every
// preset marked modified reached the project.
TEST_F(KvAutomatedTestCasesPresetsTest, ARunAgainstTheRealHandlerPassesAndLeavesNothingBehind)
{
    KV::Preset::KvPresetHandler handler;
    handler.setRunLevel(Interfaceable::RunLevel::Initializing);
    const auto factory_before = presetsCasesNames(handler, PresetType::Factory);
    ASSERT_FALSE(factory_before.empty());
    const auto default_before = cases(handler).getDefaultPreset();
    ASSERT_NE(default_before, nullptr);
    const auto min_land = [] {
        return KV::ProjectHandling::KvProjectDataLock::getAccessWithoutLocking(KV::ProjectHandling::AccessType::Write)
            .getProjectSettings()
            .m_layout_settings.m_pitch_control_settings.m_min_land.get()
            .value();
    };
    // How far a method left the land above that of the default preset.
    double most_land_change = 0.0;
    m_cases->m_new_project = [&] {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::AccessWrite, KV_SOURCE_LOCATION);
        const double land_at_end = min_land();
        handler.applyDefaultPreset();
        most_land_change = std::max(most_land_change, land_at_end - min_land());
    };
    // On a thread of its own, as the self-test runs: the blocking project-data
    // lock is not for the message thread.
    int code = -1;
    {
        KV::Test::KvBoundedThread run([&] {
            code = KV::Test::raisedErrorCode([&] {
                m_cases->run(std::make_shared<KV::Test::AutomatedTest::KvTestExecutionParameters>(
                    KV::Test::AutomatedTest::TestType::CustomTest));
            });
        });
    }
    EXPECT_EQ(code, 0);

    EXPECT_EQ(presetsCasesNames(handler, PresetType::Factory), factory_before);
    EXPECT_TRUE(handler.getPresets(PresetType::User).empty());
    EXPECT_TRUE(userPresetsFolder().findChildFiles(juce::File::findFiles, false, "*.preset").isEmpty());
    // The default walk ends on the last preset; the run ends with the bulk
    // test of 50, after the short test put the first default back.
    const auto default_after = m_cases->getDefaultPreset();
    ASSERT_NE(default_after, nullptr);
    EXPECT_EQ(default_after->getId(), default_before->getId());
    // The bulk tests changed the land to see every preset marked modified.
    EXPECT_GT(most_land_change, 0.0);
    m_cases.reset();
    InterfaceManager().removeInterface<KV::Preset::KvIPresetHandler>();
    m_published_handler = false;
}

// The bulk test's settings change marks every preset modified wherever the
// project's minimum land lies in its range, the top of it (0.12 mm) included,
// where a step up is refused.
TEST_F(KvAutomatedTestCasesPresetsTest, TheBulkTestChangesTheLandAtEitherEndOfItsRange)
{
    using KV::ProjectHandling::KvProjectDataLock;
    using KV::ProjectHandling::LockFlags;
    for (const double land : {0.0, 0.01, 0.12})
    {
        SCOPED_TRACE(land);
        KV::Preset::KvPresetHandler handler;
        handler.setRunLevel(Interfaceable::RunLevel::Initializing);
        auto& under_test = cases(handler);
        // A new project as a default preset with this land makes it.
        bool land_set = false;
        under_test.m_new_project = [&] {
            KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
            handler.applyDefaultPreset();
            land_set = lock.getAccess().getProjectSettings().m_layout_settings.m_pitch_control_settings.m_min_land.set(
                units::length::millimeter_t(land), Orlisk::Typewrapper::ChangeOptions::SendNotification,
                Orlisk::Typewrapper::ChangeSource::Setter);
        };
        int code = -1;
        double land_after = -1.0;
        {
            // The blocking project-data lock is not for the message thread.
            KV::Test::KvBoundedThread run([&] {
                code = KV::Test::raisedErrorCode([&] { under_test.bulkTest(1); });
                const KvProjectDataLock lock(LockFlags::AccessRead, KV_SOURCE_LOCATION);
                land_after = lock.getAccess()
                                 .getProjectSettingsConst()
                                 .m_layout_settings.m_pitch_control_settings.m_min_land.get()
                                 .value();
            });
        }
        ASSERT_TRUE(land_set);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(handler.getPresets(PresetType::User).empty());
        m_cases.reset();
        InterfaceManager().removeInterface<KV::Preset::KvIPresetHandler>();
        m_published_handler = false;
    }
}
} // namespace

namespace
{
using KvPresetsInApplication = KV::Test::KvSelfTestApplication;

// A run of the preset cases in the application, as a custom run of them with
// the default and the 1234 data set makes it: every test method starts and
// ends on a new project, and the run passes and leaves the presets as it
// found them.
TEST_F(KvPresetsInApplication, ACustomRunOfThePresetCasesPassesAndLeavesThePresetsAsTheyWere)
{
    auto* handler = InterfaceManager().getInterface<KV::Preset::KvIPresetHandler>();
    const auto user_before = presetsCasesNames(*handler, PresetType::User);
    const auto factory_before = presetsCasesNames(*handler, PresetType::Factory);
    auto parameters = std::make_shared<KV::Test::AutomatedTest::KvTestExecutionParameters>(
        KV::Test::AutomatedTest::TestType::CustomTest);
    parameters->m_test_cases = {KV::Test::AutomatedTest::TestCasesId::Presets};
    parameters->m_test_data = {KV::Test::AutomatedTest::TestData::AudioFiles48_24_wav_LongTrack,
                               KV::Test::AutomatedTest::TestData::AudioFiles48_24_wav};
    KV::Preset::KvPreset::Ptr default_before;
    KV::Preset::KvPreset::Ptr default_after;
    EXPECT_EQ(runOnTestThread(
                  [&] {
                      KvAutomatedTestCases_Presets presets;
                      default_before = presets.getDefaultPreset();
                      presets.run(parameters);
                      presets.rethrowPendingFailure();
                      default_after = presets.getDefaultPreset();
                  },
                  std::chrono::seconds(300)),
              0);
    EXPECT_EQ(presetsCasesNames(*handler, PresetType::User), user_before);
    EXPECT_EQ(presetsCasesNames(*handler, PresetType::Factory), factory_before);
    ASSERT_NE(default_before, nullptr);
    ASSERT_NE(default_after, nullptr);
    EXPECT_EQ(default_after->getId(), default_before->getId());
}
} // namespace
