#include "KvProjectHandlingTestEnvironment.h"

#include <juce_cryptography/juce_cryptography.h>

#include "Components/ProjectData/Sides/KvSideMemoryBudget.h"
#include "Infrastructure/StateMachine/KvEventGenerateGroove.h"
#include "Infrastructure/StateMachine/KvEventSwitchCurrentSide.h"
#include "Infrastructure/Threading/KvSynchronizationId.h"
#include "Source/Components/FileHandlers/ProjectFiles/KvMasterFileDamages.h"
#include "Source/Components/ProjectHandling/KvAnnouncedMessages.h"
#include "Source/Components/ProjectHandling/KvProjectHandlingTestCodes.h"
#include "Source/Components/ProjectHandling/KvSideLoadGate.h"
#include "Source/Components/ProjectHandling/KvUserInteractionTestDouble.h"
#include "Support/KvEnvironmentOverride.h"
#include "Support/KvLogCapture.h"
#include "Support/KvStatusRecorder.h"
#include "Support/KvTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using namespace KV::Test;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataAccess;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;

// Each side: one track of 4410 samples (8 bytes each), a groove of 3000
// samples (four floats and a double radius: 24 bytes) and a preview of 3000
// (8 bytes).
constexpr int switch_track_samples = 4410;
constexpr int switch_groove_samples = 3000;
constexpr std::int64_t switch_side_bytes = switch_track_samples * 8 + switch_groove_samples * 24 + switch_groove_samples * 8;
// The waveform overviews a side is shown with, made once it is current: per
// channel a pair of one-byte extremes for every 44 samples (a millisecond at
// 44.1 kHz) and for every sample, one pair more than whole steps fit, of the
// track and of the preview.
constexpr std::int64_t switch_overview_bytes =
    2 * 2 * ((1 + switch_track_samples / 44) + (1 + switch_track_samples) + (1 + switch_groove_samples / 44) +
             (1 + switch_groove_samples));

float switchValueOf(int side, int channel, int i)
{
    return static_cast<float>(std::sin(0.01 * (i + 1) * (channel + 1) + side)) * 0.01f;
}

// Every member of a bundle: name and content.
std::vector<std::pair<juce::String, juce::String>> switchBundleMembers(const juce::File& bundle)
{
    juce::ZipFile zip(bundle);
    std::vector<std::pair<juce::String, juce::String>> members;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(i));
        juce::MemoryBlock bytes;
        if (in != nullptr)
            in->readIntoMemoryBlock(bytes);
        members.emplace_back(zip.getEntry(i)->filename, juce::MD5(bytes).toHexString());
    }
    return members;
}

class KvSideSwitchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_env.isReady());
        ASSERT_TRUE(m_env.startFirstProject());
        m_previous_user = KV::UI::KvIUserInteraction::setUserInteraction(m_user);
    }
    void TearDown() override { KV::UI::KvIUserInteraction::setUserInteraction(m_previous_user); }

    // The budget holds this many of the sides and the overviews of the one shown.
    static std::unique_ptr<KvEnvironmentOverride> budgetForSides(int sides)
    {
        return budgetOf(switch_side_bytes * sides + switch_overview_bytes + 1000);
    }
    static std::unique_ptr<KvEnvironmentOverride> budgetOf(std::int64_t bytes)
    {
        return std::make_unique<KvEnvironmentOverride>(KV::Data::KvSideMemoryBudget::EnvironmentVariable,
                                                       juce::String(bytes));
    }

    // Sides of a track each, with a groove and a preview that differ per side.
    void makeSides(int count)
    {
        for (int s = 0; s < count; ++s)
            m_env.addTrack(s, "master000" + juce::String(s + 1), "Track " + juce::String(s + 1), switch_track_samples);
        withLock(AccessType::Write, [count](const KvProjectDataAccess& access) {
            for (int s = 0; s < count; ++s)
            {
                auto& side = access.getProjectData().getSideRef(s);
                // As a load or an added file leaves it: the audio read from its master file.
                side.getTrackRef(0).readMasterFile();
                auto& groove = side.getGrooveBufferRef();
                groove.setSize(switch_groove_samples, false);
                groove.samples_per_revolution = 500;
                for (int c = 0; c < KV::Data::KvGrooveBuffer::kNumChannels; ++c)
                    for (int i = 0; i < switch_groove_samples; ++i)
                        groove.setSample(c, i, switchValueOf(s, c, i));
                groove.processRadius(0, switch_groove_samples);
                side.getPreviewBufferRef().resizeKeeping(switch_groove_samples);
                for (int i = 0; i < switch_groove_samples; ++i)
                    side.getPreviewBufferRef().setSample(1, i, switchValueOf(s, 5, i));
                ASSERT_EQ(side.getUsedMemorySize(), switch_side_bytes);
            }
        });
    }

    // Locks, as the program's workers do, off the message thread.
    static void withLock(AccessType type, const std::function<void(const KvProjectDataAccess&)>& work)
    {
        runOnWorker([&] {
            KvProjectDataLock lock(type == AccessType::Write ? LockFlags::AccessWrite : LockFlags::AccessRead,
                                   KV_SOURCE_LOCATION);
            ASSERT_TRUE(lock.isLocked());
            work(lock.getAccess());
        });
    }

    void select(int side) { m_env.post(std::make_shared<KV::StateMachine::KvEventSwitchCurrentSide>(side)); }
    void save(const juce::File& file)
    {
        m_env.post(std::make_shared<KV::ProjectHandling::KvEventSaveProject>(file, KV::Threading::SynchronizationId::SaveProject));
    }
    bool settle() { return m_env.waitUntilIdle() && deliverPosted(); }

    // Which sides hold groove, preview and audio in memory.
    std::vector<bool> inMemory()
    {
        std::vector<bool> flags;
        withLock(AccessType::Read, [&flags](const KvProjectDataAccess& access) {
            for (const auto& side : access.getProjectDataConst().getSidesRefConst())
                flags.push_back(side.isDataInMemory());
        });
        return flags;
    }

    // Every value of every side is what makeSides wrote (read on a worker,
    // bringing back what is out).
    void expectUnchanged(int count)
    {
        withLock(AccessType::Read, [count](const KvProjectDataAccess& access) {
            for (int s = 0; s < count; ++s)
            {
                const auto& side = access.getProjectDataConst().getSideRefConst(s);
                const auto& groove = side.getGrooveBufferRefConst();
                ASSERT_EQ(groove.getNumSamples(), switch_groove_samples) << s;
                for (int c = 0; c < KV::Data::KvGrooveBuffer::kNumChannels; ++c)
                    for (int i = 0; i < switch_groove_samples; ++i)
                        ASSERT_EQ(groove.getSample(c, i), switchValueOf(s, c, i)) << s << " " << c << " " << i;
                for (int i = 0; i < switch_groove_samples; ++i)
                    ASSERT_EQ(side.getPreviewBufferRefConst().getSample(1, i), switchValueOf(s, 5, i)) << s << " " << i;
                ASSERT_EQ(side.getTrackRefConst(0).getAudioBufferRefConst().getNumSamples(), switch_track_samples) << s;
            }
        });
    }

    struct SelectionStep
    {
        int selected;
        std::vector<bool> in_memory;
    };
    // Selects the sides in turn: each becomes current, and then the sides
    // in memory are the step's.
    void selectInTurn(const std::vector<SelectionStep>& steps)
    {
        for (const auto& step : steps)
        {
            SCOPED_TRACE(step.selected);
            select(step.selected);
            ASSERT_TRUE(settle());
            EXPECT_EQ(m_env.handler().getCurrentSideIndex(), step.selected);
            EXPECT_EQ(inMemory(), step.in_memory);
        }
    }

    juce::File dataFileOf(int side)
    {
        juce::String name;
        withLock(AccessType::Read, [&name, side](const KvProjectDataAccess& access) {
            name = "side-" + access.getProjectDataConst().getSideRefConst(side).getUuid().toString() + ".data";
        });
        return m_env.handler().getSideDataFolder().getChildFile(name);
    }

    KvProjectHandlingTestEnvironment m_env;
    std::shared_ptr<KvUserInteractionTestDouble> m_user = std::make_shared<KvUserInteractionTestDouble>();
    KV::UI::KvIUserInteraction::Ptr m_previous_user;
};

// The budget keeps the sides used most recently: the side selected comes
// back, the one used least recently leaves for it, and the current side
// never leaves while another one can.
TEST_F(KvSideSwitchTest, TheBudgetSendsOutTheSideUsedLeastRecentlyNeverTheCurrentOne)
{
    const auto budget = budgetForSides(2);
    makeSides(3);
    ASSERT_EQ(inMemory(), (std::vector<bool>{true, true, true}));
    const std::vector<SelectionStep> steps = {
        {1, {true, true, false}},  // over the budget: the side never used goes
        {2, {false, true, true}},  // side 0 was used before side 1
        {1, {false, true, true}},  // already in memory: nothing moves
        {0, {true, true, false}},  // side 2 was used before side 1 was again
        {2, {true, false, true}},  // side 1 before side 0
    };
    selectInTurn(steps);
    expectUnchanged(3);
}

// The waveform overviews count in the budget: those a side keeps weigh with
// its data, and a side selected needs room for those it is shown with.
// Without room for them beside sides A and B, side A leaves as B is selected.
TEST_F(KvSideSwitchTest, TheOverviewsOfTheSidesCountInTheBudget)
{
    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache cache(1);
    struct Case
    {
        const char* what;
        std::int64_t budget;
        // Bytes of the overview side B keeps (none: 0).
        std::int64_t kept_by_b;
        std::vector<bool> in_memory;
    };
    const std::vector<Case> cases{
        {"room for both sides and B's overviews", switch_side_bytes * 2 + switch_overview_bytes + 1000, 0,
         {true, true, false}},
        {"no room for the overviews B is to be shown with", switch_side_bytes * 2 + 1000, 0, {false, true, false}},
        {"B keeps overviews as large as a side", switch_side_bytes * 2 + switch_overview_bytes + 1000,
         switch_side_bytes, {false, true, false}},
    };
    makeSides(3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every side back in memory, side A current, side B keeping what it keeps.
        const auto no_budget = budgetOf(switch_side_bytes * 10);
        select(0);
        ASSERT_TRUE(settle());
        withLock(AccessType::Read, [&](const KvProjectDataAccess& access) {
            for (int s = 0; s < 3; ++s)
                ASSERT_EQ(access.getProjectDataConst().getSideRefConst(s).bringDataBack(),
                          KV::Data::KvSideGrooveStore::LoadResult::Loaded);
            auto& overviews = access.getProjectDataConst().getSideRefConst(1).getOverviews();
            overviews.clear();
            if (c.kept_by_b > 0)
                overviews.keep(0, std::make_shared<juce::AudioThumbnail>(1, formats, cache), c.kept_by_b);
        });
        ASSERT_EQ(inMemory(), (std::vector<bool>{true, true, true}));

        const auto budget = budgetOf(c.budget);
        select(1);
        ASSERT_TRUE(settle());
        EXPECT_EQ(m_env.handler().getCurrentSideIndex(), 1);
        EXPECT_EQ(inMemory(), c.in_memory);
    }
    expectUnchanged(3);
}

// Four sides and room for three: the side selected and the one shown stay,
// and of the other two the one used less recently leaves.
TEST_F(KvSideSwitchTest, OfTheSidesNotInUseTheOneUsedLessRecentlyLeaves)
{
    const auto budget = budgetForSides(3);
    makeSides(4);
    const std::vector<SelectionStep> steps = {
        {1, {true, true, false, true}},  // C and D never used: the first of them goes
        {3, {true, true, false, true}},  // room for D beside A and B: nothing moves
        {2, {false, true, true, true}},  // A was used before B
        {0, {true, false, true, true}},  // B before D
        {1, {true, true, true, false}},  // D before C
    };
    selectInTurn(steps);
    expectUnchanged(4);
}

// With room for one side only, the side shown leaves before the selected one
// comes back; it comes back unchanged, the status bar tells which side loads
// and how far it got, and a save holds the same members either way.
TEST_F(KvSideSwitchTest, ASideComesBackUnchangedAndTheStatusBarTellsTheLoad)
{
    const auto budget = budgetForSides(1);
    makeSides(2);
    const juce::File in_memory = m_env.home().getChildFile("in-memory.groove");
    save(in_memory);
    ASSERT_TRUE(settle());
    KvStatusRecorder status;
    for (const int selected : {1, 0})
    {
        SCOPED_TRACE(selected);
        select(selected);
        ASSERT_TRUE(settle());
        EXPECT_EQ(m_env.handler().getCurrentSideIndex(), selected);
        EXPECT_EQ(inMemory(), (std::vector<bool>{selected == 0, selected == 1}));
        EXPECT_TRUE(dataFileOf(1 - selected).existsAsFile());
        const juce::File one_out = m_env.home().getChildFile("one-out-" + juce::String(selected) + ".groove");
        save(one_out);
        ASSERT_TRUE(settle());
        EXPECT_EQ(switchBundleMembers(one_out), switchBundleMembers(in_memory));
    }
    // Side 1 was in memory when selected; side 0 had left for it and loaded.
    const auto entries = status.entries();
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries.front(), std::make_pair(std::string("Side A: Loading Groove Data…"), 0.0));
    EXPECT_EQ(entries[entries.size() - 2], std::make_pair(std::string("Side A: Loading Groove Data…"), 100.0));
    EXPECT_EQ(entries.back(), std::make_pair(std::string("Ready"), -1.0));
    for (std::size_t i = 1; i + 1 < entries.size(); ++i)
    {
        EXPECT_EQ(entries[i].first, "Side A: Loading Groove Data…");
        EXPECT_GE(entries[i].second, entries[i - 1].second);
    }
    expectUnchanged(2);
}

// A selection that comes while another side is still coming back wins: the
// earlier load stops, its side never becomes current and stays out.
TEST_F(KvSideSwitchTest, TheLatestSelectionWinsOverASideStillComingBack)
{
    const auto budget = budgetForSides(1);
    makeSides(3);
    for (const int selected : {1, 2, 0})
        select(selected);
    ASSERT_TRUE(settle());
    ASSERT_EQ(inMemory(), (std::vector<bool>{true, false, false}));

    KvSideLoadGate gate(1);
    select(1);
    ASSERT_TRUE(gate.waitUntilHeld());
    select(2);
    gate.release();
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_env.handler().getCurrentSideIndex(), 2);
    EXPECT_EQ(inMemory(), (std::vector<bool>{false, false, true}));
    expectUnchanged(3);
}

// A selected side whose track's master file is refused by the checks a save
// applies (gone, not a file it can read, cut short, not what Kelvane wrote,
// its bytes changed as they are read) cannot come back: the error naming the
// track and the side and why is registered (the file's internal name goes to
// the log only), and the side shown stays current, with its data back in
// memory although it had left for the new side.
TEST_F(KvSideSwitchTest, ASideWhoseMasterFileIsRefusedLeavesTheShownSideCurrentAndInMemory)
{
    const auto budget = budgetForSides(1);
    makeSides(2);
    const juce::File master = m_env.handler().getWorkingDirectory().getChildFile("master0002");
    const juce::File kept = m_env.home().getChildFile("master0002 as written");
    ASSERT_TRUE(master.copyFileTo(kept));
    // Track 2: a 16-bit stereo WAV the track reads whole.
    const KvMasterFixture fixture{switch_track_samples, 4, [this] { m_env.forgetMasterFile("master0002"); }};
    KV::Test::KvAnnouncedErrors errors;
    for (const auto& damage : masterFileDamages())
    {
        SCOPED_TRACE(damage.name);
        if (damage.needs_permissions && !permissionsHold())
            continue;
        m_env.handler().addFileForTesting(kept, "master0002");
        for (const int selected : {1, 0})
        {
            select(selected);
            ASSERT_TRUE(settle());
        }
        ASSERT_EQ(inMemory(), (std::vector<bool>{true, false}));
        const std::string reason = damage.apply(master, fixture);

        KvLogCapture log;
        errors.clear();
        select(1);
        ASSERT_TRUE(settle());
        EXPECT_EQ(m_env.handler().getCurrentSideIndex(), 0);
        EXPECT_EQ(inMemory(), (std::vector<bool>{true, false}));
        ASSERT_TRUE(pumpMessageLoopUntil([&errors] { return errors.find(TrackMasterFileUnreadable) != nullptr; }));
        const auto record = errors.find(TrackMasterFileUnreadable);
        EXPECT_EQ(record->getValuesText(), "Track:Track 2; Side:B; Reason:" + reason + "; ");
        const std::string text = record->getPublicText();
        EXPECT_EQ(text.rfind("Side B could not be shown: the master file of track \"Track 2\"", 0), 0u) << text;
        EXPECT_EQ(text.find("master0002"), std::string::npos) << text;
        EXPECT_TRUE(log.contains("master0002"));
        ::chmod(master.getFullPathName().toRawUTF8(), 0600);
    }
}

// What befalls a side's data file while its side is out of memory.
struct DataFileDamage
{
    const char* name;
    std::function<void(const juce::File&)> apply;
};

void PrintTo(const DataFileDamage& damage, std::ostream* out)
{
    *out << damage.name;
}

class KvSideSwitchDamageTest : public KvSideSwitchTest, public ::testing::WithParamInterface<DataFileDamage>
{
};

// A side whose data file is gone or damaged when it is selected becomes
// current without its groove, the user is told, and the groove run is asked
// to lay out the sides whose data was lost; nothing else of the project changes.
TEST_P(KvSideSwitchDamageTest, ASideWhoseDataFileIsLostIsGeneratedAgainAndTheUserIsTold)
{
    const auto budget = budgetForSides(1);
    makeSides(2);
    select(1);
    ASSERT_TRUE(settle());
    GetParam().apply(dataFileOf(0));
    const auto flags = m_env.state().getFlags();
    m_env.events().clear();

    select(0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_env.handler().getCurrentSideIndex(), 0);
    // Laid out again from its track (by the project's settings): groove and
    // preview are back; side B is as it was.
    withLock(AccessType::Read, [](const KvProjectDataAccess& access) {
        const auto& side = access.getProjectDataConst().getSideRefConst(0);
        EXPECT_FALSE(side.wasGrooveDataLost());
        EXPECT_GT(side.getGrooveSampleCount(), switch_track_samples);
        EXPECT_GT(side.getPreviewSampleCount(), 0);
        EXPECT_EQ(side.getTrackRefConst(0).getAudioBufferRefConst().getNumSamples(), switch_track_samples);
        const auto& other = access.getProjectDataConst().getSideRefConst(1).getGrooveBufferRefConst();
        ASSERT_EQ(other.getNumSamples(), switch_groove_samples);
        for (int i = 0; i < switch_groove_samples; ++i)
            ASSERT_EQ(other.getSample(0, i), switchValueOf(1, 0, i)) << i;
    });
    EXPECT_EQ(m_user->questions(), std::vector<std::string>{"Message:Side Generated Again"});
    ASSERT_EQ(m_user->messageTexts().size(), 1u);
    EXPECT_NE(m_user->messageTexts().front().find("side A"), std::string::npos) << m_user->messageTexts().front();
    const auto events = m_env.events().events();
    EXPECT_NE(std::find(events.begin(), events.end(), EventId::GenerateGroove), events.end());
    EXPECT_EQ(m_env.state().getFlags(), flags);
}

const DataFileDamage data_file_damages[] = {
    {"Gone", [](const juce::File& file) { ASSERT_TRUE(file.deleteFile()); }},
    // The size stays: a few groove values in the middle of the file turn to other bits.
    {"BytesChangedInPlace",
     [](const juce::File& file) {
         const std::int64_t size = file.getSize();
         ASSERT_GT(size, 4096);
         {
             juce::FileOutputStream out(file);
             ASSERT_TRUE(out.openedOk());
             ASSERT_TRUE(out.setPosition(size / 2));
             const std::vector<char> bytes(64, static_cast<char>(0xff));
             ASSERT_TRUE(out.write(bytes.data(), bytes.size()));
         }
         ASSERT_EQ(file.getSize(), size);
     }},
};
INSTANTIATE_TEST_SUITE_P(Damages, KvSideSwitchDamageTest, ::testing::ValuesIn(data_file_damages),
                         [](const ::testing::TestParamInfo<DataFileDamage>& info) { return std::string(info.param.name); });
} // namespace
