#pragma once

#include "Components/ProjectHandling/Lock/KvProjectDataLockTypes.h"
#include "Infrastructure/Common/KvCommandIdentifier.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "Infrastructure/StateMachine/KvIStateMachineListenerTesting.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Infrastructure/StateMachine/KvStateMachineIds.h"
#include "Utilities/KvEnumNames.h"

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

class KvIAudioController;

namespace KV::StateMachine
{
class KvIStateMachine;
}

namespace KV::ProjectHandling
{
class KvIProjectState;
class KvIProjectHandler;
} // namespace KV::ProjectHandling

namespace KV::UI
{
class KvICommandHandler;
}

namespace KV::Config
{
class KvIConfigManager;
}

namespace KV::ThreadPool
{
class KvIThreadPool;
}

namespace KV::Data
{
class KvTrack;
}

namespace KV::Test
{
class KvITestManager;
}

namespace KV::Test::Util
{
class KvTestingDataFiles;
}

namespace KV::Test::AutomatedTest
{
// Watches the application for the self-test: states entered and left (on the
// message thread), events processed (on the state-machine thread), messages
// delivered; and offers the waits built on them, each polling at a fixed
// step. Every wait ends: at its time-out, or when a stop of the tests is
// requested (then it raises the stop error).
//
// Besides, the operations with which the self-test acts on the application
// and reads its results: user commands, counts and hashes under the
// project-data lock, the saved flag, the files the tests save to (in a
// private folder of the run), muting, filling sides, the test-file check.
class KvAutomatedTestHelper : public KV::StateMachine::KvIStateMachineListener,
                              public KV::StateMachine::KvIStateMachineListenerTesting,
                              public KV::Messaging::KvMessageListener<KvAutomatedTestHelper>
{
public:
    using MessageTest = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::TestMessage, KV::Messaging::KvMessageEmptyPayload>;

    // The bound of every wait of the self-test (20 minutes).
    static constexpr int DefaultTimeoutMs = 1'200'000;

    KvAutomatedTestHelper();
    ~KvAutomatedTestHelper() override;

    void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;
    void StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;
    void eventProcessed(int send_id) override;

    // The services other than the state machine and the test manager are
    // looked up at first use: the helper is made before the user interface
    // registers the command handler. A missing one fails as the registry fails.
    KV::ProjectHandling::KvIProjectHandler* getProjectHandler() const;
    KV::StateMachine::KvIStateMachine* getStateMachine() const { return m_state_machine; }
    KV::UI::KvICommandHandler* getCommandHandler() const;
    KvIAudioController* getAudioController() const;
    KV::Config::KvIConfigManager* getConfigManager() const;
    KV::ThreadPool::KvIThreadPool* getThreadPool() const;
    KV::Test::KvITestManager* getTestManager() const { return m_test_manager; }

    static void setStopTests(bool stop) { m_stop_tests = stop; }
    static bool isStopTests() { return m_stop_tests.load(); }

    // True when the condition turned false before `timeout_ms`.
    bool waitWhile(int timeout_ms, int step_ms, const std::function<bool()>& condition);
    static StateMachineClient::StateId getStateId();
    static StateMachineClient::EventId getEventId();
    bool waitForState(StateMachineClient::StateId state, int timeout_ms, int step_ms);
    bool waitForAnyState(std::initializer_list<StateMachineClient::StateId> states, int timeout_ms, int step_ms);
    // True when, before `timeout_ms`, the state machine rests in DiscLayout
    // with every message sent delivered and every event sent handled.
    bool waitUntilIdle(int timeout_ms);
    bool waitForEvent(StateMachineClient::EventId event, int timeout_ms, int step_ms);
    bool waitForAnyEvent(std::initializer_list<StateMachineClient::EventId> events, int timeout_ms, int step_ms);
    // True when the state at the end equals the state at the start.
    bool isStateStable(int duration_ms);
    // These three end at `timeout_ms` too; an expired wait fails its check.
    void waitForMessagesProcessed(int send_id, int timeout_ms = DefaultTimeoutMs);
    void waitForPendingMessages(int timeout_ms = DefaultTimeoutMs);
    void waitForEventProcessed(int send_id, int timeout_ms = DefaultTimeoutMs);
    void waitOneSecond();

    // How often the state has been entered since the helpers started
    // watching; a wait for an entry since a reading cannot miss a short stay.
    static int getStateEntryCount(StateMachineClient::StateId state);
    // True when `state` was entered more often than `entries_before` in time.
    bool waitForStateEntered(StateMachineClient::StateId state, int entries_before, int timeout_ms, int step_ms);
    // True when the state machine holds no event (held-back ones included) in time.
    bool waitForNoPendingEvents(int timeout_ms);

    // The post step: waits (bounded) until the state machine has no event
    // pending, so that the posted event is the only one in flight, then
    // posts it. Returns the send id of its message.
    template <class Event, class... Args>
    int postEvent(Args&&... args)
    {
        waitBeforePost();
        return checkPosted(KV::StateMachine::KvPoster::postEventAsync<Event>(std::forward<Args>(args)...));
    }

    // Posts the event and waits until the state machine has processed it.
    template <class Event, class... Args>
    void postEventAndWait(Args&&... args)
    {
        waitForEventProcessed(postEvent<Event>(std::forward<Args>(args)...));
    }

    // ---- Commands, project queries and test files ----

#define KV_FILE_OBJECT_TO_BROWSE_LIST(X) X(FileToSave, 0) X(FileToOpen, 1) X(Folder, 2)
    KV_MEMBER_ENUM_CLASS(FileObjectToBrowse, int, KV_FILE_OBJECT_TO_BROWSE_LIST)
#undef KV_FILE_OBJECT_TO_BROWSE_LIST

    // The largest number of tracks per side that fillSidesWithFiles aims at.
    static constexpr int MaxFilesPerSide = 32;
    static constexpr const char* TestProjectFileName = "TestProject.groove";

    // Runs the user command on the message thread once it is enabled; a
    // missing or never enabled command is a failed check. Returns before the
    // command has run.
    bool executeCommand(KV::UI::KvCommandIdentifier command);

    int getNumSides() const;
    int getNumFiles(int side) const;
    int getNumFilesOfAllSides() const;
    int getNumMarkers(int side) const;
    int getNumMarkersOfAllSides() const;
    // MD5 texts over the MD5 texts of each channel's raw sample bytes.
    juce::String getGrooveHashOfSide(int side) const;
    juce::String getPreviewHashOfSide(int side) const;
    // Configuration item 7: the largest number of sides of a project.
    int getMaxNumSides();

    bool isProjectSaved();
    void setProjectSaved(bool saved);

    // The private folder of this run below the application's temporary
    // folder, created on first use and removed with the helper.
    juce::File getTemporaryFolder();
    // "TestProject.groove" in the run's folder.
    juce::File getTestProjectFile();
    std::string getTestProjectFilePath();
    // A new name (random id and the project-file extension) in the run's folder.
    juce::File getNewTemporaryProjectFile();

    static bool fileExists(const juce::File& file);
    static bool fileExists(const std::string& path);
    static bool fileExists(const juce::String& path);
    // True when the file existed and was deleted.
    static bool deleteFileIfExists(const std::string& path);

    void setAudioMuted(bool muted);
    void setPlayheadPosition(int sample);
    void playForDuration(int duration_ms, bool muted);

    // Fills up to `num_sides` sides (at most configuration item 7), adding the
    // whole set to a side until it has `files_per_side` tracks (at most 32).
    // A pass that adds nothing fails.
    void fillSidesWithFiles(const KV::Test::Util::KvTestingDataFiles& data, int num_sides, int files_per_side);
    // Visits every track with its side and its number in the whole project;
    // the caller holds the project-data lock of the kind in `lock_flags`.
    void forEachTrack(KV::ProjectHandling::LockFlags lock_flags,
                      const std::function<void(int side, int track, KV::Data::KvTrack& data)>& function);
    // The mock answers No meanwhile; returns the saved file (empty without save).
    juce::File addFileAndSaveProject(const juce::File& file, bool save);
    juce::File addFileGenerateGrooveAndSaveProject(const juce::File& file, bool save);

    void setSkipResultChecks(bool skip) { m_skip_result_checks = skip; }
    bool isSkipResultChecks() const { return m_skip_result_checks; }

    // Raises the file-not-found error for the first test file that is missing.
    void CheckTestFiles();
    // Makes sure the test-data folder exists: asks the user for it, unless
    // the run is unattended (then a missing folder is the error at once).
    void checkAndSetCloudFolderIfNeeded() const;
    // A chooser on the message thread; the caller waits for the user. Empty
    // when cancelled.
    juce::File browseForFileObject(FileObjectToBrowse kind, std::string_view title, juce::File initial) const;

    // The scheme of both hashes, over any float buffer.
    static juce::String hashOfChannels(const juce::AudioBuffer<float>& buffer);

private:
    void onTestMessage(const MessageTest& message);
    // Sleeps one step; raises the stop error when a stop was requested.
    static void sleepStep(int step_ms);
    static void throwIfStopped();
    template <class Id, class Read>
    static bool waitForAny(std::initializer_list<Id> ids, int timeout_ms, int step_ms, Read read);
    bool isIdle() const;
    void waitBeforePost();
    // A post that failed (send id -1) is a failed check: nothing would end a wait for it.
    static int checkPosted(int send_id);
    juce::File addFileThenSave(const juce::File& file, bool generate, bool save);

    KV::ProjectHandling::KvIProjectState* getProjectState() const;

    mutable std::atomic<KV::ProjectHandling::KvIProjectState*> m_project_state{nullptr};
    mutable std::atomic<KV::ProjectHandling::KvIProjectHandler*> m_project_handler{nullptr};
    KV::StateMachine::KvIStateMachine* m_state_machine = nullptr;
    mutable std::atomic<KV::UI::KvICommandHandler*> m_command_handler{nullptr};
    mutable std::atomic<KvIAudioController*> m_audio_controller{nullptr};
    mutable std::atomic<KV::Config::KvIConfigManager*> m_config_manager{nullptr};
    mutable std::atomic<KV::ThreadPool::KvIThreadPool*> m_thread_pool{nullptr};
    KV::Test::KvITestManager* m_test_manager = nullptr;
    std::mutex m_send_id_mutex;
    std::unordered_set<int> m_processed_event_send_ids;
    bool m_skip_result_checks = false;
    std::mutex m_folder_mutex;
    juce::File m_temporary_folder;

    static inline StateMachineClient::StateId m_state_id = StateMachineClient::StateId::Invalid;
    static inline StateMachineClient::EventId m_event_id = StateMachineClient::EventId::Invalid;
    static inline std::mutex m_state_mutex;
    static inline std::array<int, static_cast<std::size_t>(StateMachineClient::StateId::NumElements)>
        m_state_entry_counts{};
    static inline std::atomic<bool> m_stop_tests{false};
};
} // namespace KV::Test::AutomatedTest
