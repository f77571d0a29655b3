/*
 * Exercises the project state's flag word, analysis parameter, log lines and reactions to posted
 * settings messages. The fixture builds a fresh state for each test; a test then brings the flags
 * to a known word, acts through direct calls or posted messages, and compares what results. Posted
 * messages wait for the message loop, so those tests flush a marker through it before reading the
 * flags or the announcement count. Announcements add up over a whole test, so they are compared as
 * differences from a baseline.
 */
#include "Components/ProjectData/ProjectSettings/SettingsChangeOrigin.h"
#include "Components/ProjectData/Typewrapper/KvComponent_ProjectDataChangeNotificationDispatcher.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataItemGroupHandler.h"
#include "Components/ProjectHandling/KvProjectState.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Support/KvLogCapture.h"
#include "Source/Components/ProjectHandling/KvProjectHandlingTestCodes.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvBoundedThread.h"
#include "Support/KvTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace KV::Test;
using KV::Data::KvAnalysisParameter;
using KV::Data::SettingsChangeOrigin;
using KV::Messaging::KvMessageHandler;
using KV::ProjectHandling::KvProjectState;
using KV::ProjectHandling::ProjectStateFlags;

using namespace KV::Test::StateFlags;

// Counts ProjectStateFlagsChanged; a marker message (ApplicationSettingsChanged,
// which the project state ignores) posted behind a change tells when every
// announcement posted before it has arrived.
class KvFlagsChangedCounter : public KV::Messaging::KvMessageListener<KvFlagsChangedCounter>
{
public:
    KvFlagsChangedCounter()
    {
        KvMessageHandler::registerMessageCallback(this, &KvFlagsChangedCounter::onFlagsChanged);
        KvMessageHandler::registerMessageCallback(this, &KvFlagsChangedCounter::onMarker);
    }
    // Listening ends in this destructor's body, while both counters still exist; members are
    // destroyed only after it.
    ~KvFlagsChangedCounter() override { stopListening(); }

    void onFlagsChanged(const KvProjectState::ProjectStateFlagsChangedMessage&) { ++m_changed; }
    void onMarker(const KvProjectState::ApplicationSettingsChangedMessage&) { ++m_markers; }

    // Delivers everything posted so far; false when the loop did not get there.
    bool flush()
    {
        // The target is relative and fixed before the post: with 3 markers seen so far, the loop
        // runs until a 4th has been counted.
        const int wanted = m_markers.load() + 1;
        KvMessageHandler::postMessageAsync(new KvProjectState::ApplicationSettingsChangedMessage());
        return pumpMessageLoopUntil([this, wanted] { return m_markers.load() >= wanted; });
    }
    int changed() const { return m_changed.load(); }

private:
    std::atomic<int> m_changed{0};
    std::atomic<int> m_markers{0};
};

// Receives the notifications of the project state's own domain.
class KvAnalysisParameterClient : public KV::Data::KvProjectDataChangeNotificationClient<KvAnalysisParameterClient>
{
public:
    KvAnalysisParameterClient() { registerForNotifications(); }
    ~KvAnalysisParameterClient() override { unregisterFromNotifications(); }

    void projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification) override
    {
        // The registration below enables every id of the domain, so notifications about other
        // items are filtered out here. One notification counts once, however many items it holds.
        if (notification->containsItem(KV::Data::ItemId::AnalysisParameter))
            ++m_count;
    }
    KV::Data::KvNotificationProfile::EntryList getNotificationRegistrations() override
    {
        auto entry = std::make_shared<KV::Data::KvNotificationProfile::Entry>();
        entry->domain = KV::Data::KvNotificationDomain::ProjectState;
        entry->enable_all_ids = true;
        return {entry};
    }
    int count() const { return m_count.load(); }

private:
    std::atomic<int> m_count{0};
};

class KvProjectStateTest : public ::testing::Test
{
protected:
    // The dispatcher is created before the state, and TearDown takes them down in the reverse
    // order. The group handler is a shared instance, so it is cleared at both ends to keep one
    // test's entries from reaching the next.
    void SetUp() override
    {
        KvMessageHandler::setFlags(1);
        KV::Data::KvProjectDataItemGroupHandler::getInstance().clear();
        m_dispatcher.create();
        m_state = std::make_unique<KvProjectState>();
    }
    void TearDown() override
    {
        // Messages still queued are delivered first, while the state and the dispatcher exist. The
        // result is ignored because the teardown has to go on either way.
        m_counter.flush();
        m_state.reset();
        m_dispatcher.destroy();
        KV::Data::KvProjectDataItemGroupHandler::getInstance().clear();
        KvMessageHandler::setFlags(0);
    }

    // Brings the flags to exactly this word by adding or removing each bit on its own. clearFlags
    // would not do as a reset, since it leaves T | S rather than nothing.
    void setWord(std::uint32_t word)
    {
        // Covers the nine bits from 1 to 256, which together make 511. For word 5 it adds 1 and 4
        // and removes 2, 8 and the rest; bits above 256 in the word are ignored.
        for (std::uint32_t bit = 1; bit <= 256; bit <<= 1)
        {
            if (word & bit)
                m_state->addFlag(static_cast<ProjectStateFlags>(bit));
            else
                m_state->removeFlag(static_cast<ProjectStateFlags>(bit));
        }
    }

    // Declared first, so it is constructed before the dispatcher and the counter and destroyed
    // after them.
    KvMessagingTestEnvironment m_messaging;
    KV::Lifecycle::KvComponent_ProjectDataChangeNotificationDispatcher m_dispatcher;
    KvFlagsChangedCounter m_counter;
    // Held by pointer so that SetUp can build it after the dispatcher is created and TearDown can
    // end it before the dispatcher is destroyed.
    std::unique_ptr<KvProjectState> m_state;
};

// The same word is expected after clearFlags in the tests below, so a new state and a cleared one
// have equal flags.
TEST_F(KvProjectStateTest, StartsAsTemporaryAndSavedWithVelocityShown)
{
    EXPECT_EQ(m_state->getFlags(), T | S);
    EXPECT_EQ(m_state->getAnalysisParameter(), KvAnalysisParameter::Velocity);
}

TEST_F(KvProjectStateTest, FlagOperationsFollowTheirBitRules)
{
    struct Case
    {
        const char* name;
        std::uint32_t before;
        std::function<void(KvProjectState&)> action;
        std::uint32_t after;
    };
    // Clearing yields T | S even from 511, not zero. Empty contributes no bit, so adding it to G
    // leaves G, and removing a bit that is not set changes nothing.
    const std::vector<Case> cases{
        {"clear from every bit", 511, [](KvProjectState& s) { s.clearFlags(); }, T | S},
        {"add a combination", 0, [](KvProjectState& s) { s.addFlag(ProjectStateFlags::IsSaved | ProjectStateFlags::HasTrackData); }, S | 4},
        {"add Empty", G, [](KvProjectState& s) { s.addFlag(ProjectStateFlags::Empty); }, G},
        {"remove a clear bit", G, [](KvProjectState& s) { s.removeFlag(ProjectStateFlags::IsSaved); }, G},
        {"remove one of several", G | A | S, [](KvProjectState& s) { s.removeFlag(ProjectStateFlags::HasAnalysisData); }, G | S},
    };
    for (const auto& c : cases)
    {
        // Each row sets its own starting word, so no row depends on what the one before it left
        // behind.
        setWord(c.before);
        c.action(*m_state);
        EXPECT_EQ(m_state->getFlags(), c.after) << c.name;
    }

    // hasFlags wants every requested bit: with only S set, IsSaved together with HasTrackData
    // fails although one of them matches. Empty requests no bit and therefore holds.
    setWord(S);
    EXPECT_TRUE(m_state->hasFlags(ProjectStateFlags::Empty));
    EXPECT_TRUE(m_state->hasFlags(ProjectStateFlags::IsSaved));
    EXPECT_FALSE(m_state->hasFlags(ProjectStateFlags::IsSaved | ProjectStateFlags::HasTrackData));
}

TEST_F(KvProjectStateTest, LogsEachChangeByTheFlagsName)
{
    KvLogCapture log;
    m_state->addFlag(ProjectStateFlags::HasGrooveData);
    m_state->removeFlag(ProjectStateFlags::IsSaved);
    // A combination has no single name, so the expected line ends right after the colon and space.
    m_state->addFlag(ProjectStateFlags::IsSaved | ProjectStateFlags::HasTrackData);
    m_state->addFlag(ProjectStateFlags::Empty);
    m_state->clearFlags();

    std::vector<std::string> texts;
    for (auto line : log.lines())
    {
        // Line ends are stripped because the texts are compared whole.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        // Cuts off whatever the logger puts in front of the message. The search text is also the
        // beginning of "Project State Flags cleared.", so that line is collected too.
        if (const auto at = line.find("Project State Flag"); at != std::string::npos)
            texts.push_back(line.substr(at));
    }
    // The log follows the calls, not the changes of the word: adding Empty is logged though no bit
    // changes, and clearFlags logs IsSaved and IsTemporary as added although both are already set,
    // then its own line.
    const std::vector<std::string> expected{
        "Project State Flag added: HasGrooveData", "Project State Flag removed: IsSaved",
        "Project State Flag added: ",              "Project State Flag added: Empty",
        "Project State Flag added: IsSaved",       "Project State Flag added: IsTemporary",
        "Project State Flags cleared."};
    EXPECT_EQ(texts, expected);
}

TEST_F(KvProjectStateTest, SettingsAndMetadataMessagesMarkTheProjectChanged)
{
    using Layout = KvProjectState::LayoutSettingsChangedMessage;
    using Analysis = KvProjectState::AnalysisSettingsChangedMessage;
    struct Case
    {
        const char* name;
        std::uint32_t before;
        std::function<void()> send;
        std::uint32_t after;
        int announcements;
    };
    // Effect and layout changes drop S and, when G is set, raise GU, AU and PU together, even
    // without A or P. An analysis change raises AU only if A is set: S | G becomes G, while S | G
    // | A | P becomes G | A | P | AU. Metadata only drops S. Settings read from a file change and
    // announce nothing. A message that counts is announced once, even if S was already clear or
    // several bits change.
    const std::vector<Case> cases{
        {"effects, no groove", S | T, [] { KvMessageHandler::postMessageAsync(new KvProjectState::EffectSettingsChangedMessage()); }, T, 1},
        {"effects, groove", S | G | A | P, [] { KvMessageHandler::postMessageAsync(new KvProjectState::EffectSettingsChangedMessage()); }, G | A | P | GU | AU | PU, 1},
        {"effects, already unsaved", G, [] { KvMessageHandler::postMessageAsync(new KvProjectState::EffectSettingsChangedMessage()); }, G | GU | AU | PU, 1},
        {"layout from a dialog", S | G, [] { KvMessageHandler::postMessageAsync(new Layout(SettingsChangeOrigin::SettingsDialog)); }, G | GU | AU | PU, 1},
        {"layout replaced by a preset", S | G, [] { KvMessageHandler::postMessageAsync(new Layout(SettingsChangeOrigin::ProjectOrPreset)); }, G | GU | AU | PU, 1},
        {"layout from a file", S | G, [] { KvMessageHandler::postMessageAsync(new Layout(SettingsChangeOrigin::ProjectFileOrDefaultPreset)); }, S | G, 0},
        {"analysis from a dialog", S | G | A | P, [] { KvMessageHandler::postMessageAsync(new Analysis(SettingsChangeOrigin::SettingsDialog)); }, G | A | P | AU, 1},
        {"analysis, no analysis", S | G, [] { KvMessageHandler::postMessageAsync(new Analysis(SettingsChangeOrigin::SettingsDialog)); }, G, 1},
        {"analysis from a file", S | A, [] { KvMessageHandler::postMessageAsync(new Analysis(SettingsChangeOrigin::ProjectFileOrDefaultPreset)); }, S | A, 0},
        {"metadata", S | T | G, [] { KvMessageHandler::postMessageAsync(new KvProjectState::ProjectMetadataChangedMessage()); }, T | G, 1},
        {"application settings", S | T, [] { KvMessageHandler::postMessageAsync(new KvProjectState::ApplicationSettingsChangedMessage()); }, S | T, 0},
    };
    for (const auto& c : cases)
    {
        setWord(c.before);
        // Taken after setWord without a flush, so the expected differences hold only if setWord
        // leaves no announcement waiting in the queue.
        const int before = m_counter.changed();
        c.send();
        // Stops the test on failure, since the flags and the count mean nothing before the message
        // has been delivered.
        ASSERT_TRUE(m_counter.flush()) << c.name;
        EXPECT_EQ(m_state->getFlags(), c.after) << c.name;
        EXPECT_EQ(m_counter.changed() - before, c.announcements) << c.name;
    }
}

TEST_F(KvProjectStateTest, MessagesPostedBeforeANewProjectStartedAreIgnored)
{
    // Posted for the project that is then replaced; they arrive afterwards.
    KvMessageHandler::postMessageAsync(new KvProjectState::ProjectMetadataChangedMessage());
    KvMessageHandler::postMessageAsync(new KvProjectState::EffectSettingsChangedMessage());
    // Runs before the message loop does, so both messages above are still queued at this point.
    // Had either of them counted afterwards, S would be gone and the word would be T.
    m_state->clearFlags();
    const int before = m_counter.changed();
    ASSERT_TRUE(m_counter.flush());
    EXPECT_EQ(m_state->getFlags(), T | S);
    // Equality also requires that clearFlags itself leaves no announcement in the queue, because
    // the baseline was read right after it.
    EXPECT_EQ(m_counter.changed(), before);

    // Changes of the new project count again.
    KvMessageHandler::postMessageAsync(new KvProjectState::ProjectMetadataChangedMessage());
    ASSERT_TRUE(m_counter.flush());
    EXPECT_EQ(m_state->getFlags(), T);
    EXPECT_EQ(m_counter.changed(), before + 1);
}

TEST_F(KvProjectStateTest, AnalysisParameterTakesOnlyItsFourValuesAndReportsEverySet)
{
    // A local of the test body, so it unregisters before TearDown destroys the dispatcher.
    KvAnalysisParameterClient client;
    m_state->setAnalysisParameter(KvAnalysisParameter::Land);
    EXPECT_EQ(m_state->getAnalysisParameter(), KvAnalysisParameter::Land);
    // Read without running the message loop: the test relies on the notification having arrived by
    // the time the setter returns.
    EXPECT_EQ(client.count(), 1);

    // Setting the value already held is reported again, so the count rises to 2.
    m_state->setAnalysisParameter(KvAnalysisParameter::Land);
    EXPECT_EQ(client.count(), 2);

    // A value outside the accepted ones is dropped entirely: Land stays and no notification
    // follows.
    m_state->setAnalysisParameter(static_cast<KvAnalysisParameter>(4));
    EXPECT_EQ(m_state->getAnalysisParameter(), KvAnalysisParameter::Land);
    EXPECT_EQ(client.count(), 2);
}

TEST_F(KvProjectStateTest, ConcurrentChangesOfDifferentBitsAreNeverLost)
{
    // Each thread owns bits of its own; every one of them must survive the
    // other threads' read-modify-writes.
    constexpr int rounds = 300;
    // Removes the T and S a new state starts with, so the final word holds only what the workers
    // leave.
    setWord(0);
    std::atomic<int> ready{0};
    auto worker = [this, &ready](ProjectStateFlags flag, bool keep)
    {
        ++ready;
        // Spins until all three workers have started, so that their loops overlap. The 3 must
        // match the number of threads below; with fewer, the wait would never end.
        while (ready.load() < 3)
        {
        }
        for (int i = 0; i < rounds; ++i)
        {
            m_state->addFlag(flag);
            // With keep set, the last round (i = 299) skips the removal, and the bit ends set.
            // Without keep, each round adds and removes, and the bit ends clear.
            if (!keep || i + 1 < rounds)
                m_state->removeFlag(flag);
            if (keep)
                m_state->addFlag(flag);
        }
    };
    {
        // The inner scope destroys the thread objects before the flags are read, while worker and
        // ready, which the lambdas refer to, live on.
        KvBoundedThread a([&] { worker(ProjectStateFlags::HasGrooveData, true); });
        KvBoundedThread b([&] { worker(ProjectStateFlags::HasAnalysisData, true); });
        KvBoundedThread c([&] { worker(ProjectStateFlags::HasPreviewData, false); });
    }
    // The exact comparison catches both kinds of loss: a lost add would leave G or A out, a lost
    // removal would leave the HasPreviewData bit behind.
    EXPECT_EQ(m_state->getFlags(), G | A);
}
} // namespace
