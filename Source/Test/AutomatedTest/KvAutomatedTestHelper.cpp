/*
 * Lets test code follow and drive the application from its own thread. State machine callbacks
 * record the current state, the last event, entry counts and processed send ids under mutexes, and
 * the wait methods poll these records until a condition is met, the time is up or a stop is
 * requested. Actions on commands, audio and file choosers are passed to the main thread, while
 * project queries read under a project lock. The larger helpers, such as fillSidesWithFiles and
 * addFileThenSave, are built from test commands run through an executor of their own.
 */
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"

#include "Components/AudioController/KvIAudioController.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ConfigManagement/KvIConfigManager.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Test/AutomatedTest/KvAutomatedTestCaseExecutor.h"
#include "Test/AutomatedTest/KvAutomatedTestStatusLineHandler.h"
#include "Test/AutomatedTest/KvITestManager.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddFiles.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddSide.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandGenerateGroove.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandSaveProject.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandTogglePlayback.h"
#include "Test/Mockups/KvUserInteractionMock.h"
#include "Test/TestData/KvTestData.h"
#include "Test/Utilities/KvTestVerify.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "UserInterface/Common/KvNativeFileChooser.h"
#include "Utilities/KvFile.h"
#include "UserInterface/Common/KvModalLoop.h"

#include <juce_cryptography/juce_cryptography.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace KV::Test::AutomatedTest
{
using KV::Messaging::KvMessageHandler;
using StateMachineClient::EventId;
using StateMachineClient::StateId;

// The state machine must already be registered, since it is used at once. From here on it holds
// this object's address until the destructor takes it back.
KvAutomatedTestHelper::KvAutomatedTestHelper()
{
    InterfaceManager registry;
    m_test_manager = registry.getInterface<KV::Test::KvITestManager>();
    m_state_machine = registry.getInterface<KV::StateMachine::KvIStateMachine>();
    m_state_machine->addTestingListener(this);
    KvMessageHandler::registerMessageCallback(this, &KvAutomatedTestHelper::onTestMessage);
}

KvAutomatedTestHelper::~KvAutomatedTestHelper()
{
    {
        // The lock is confined to this block, so it is released before the listeners are detached.
        // The argument false keeps the deletion from following symbolic links out of the folder.
        std::lock_guard lock(m_folder_mutex);
        if (m_temporary_folder != juce::File() && m_temporary_folder.isDirectory())
            m_temporary_folder.deleteRecursively(false);
    }
    stopListening();
    InterfaceManager registry;
    // Asks the registry again instead of using m_state_machine, because the state machine may have
    // been unregistered by now and the stored pointer would not show it.
    if (registry.hasInterface<KV::StateMachine::KvIStateMachine>())
        registry.getInterface<KV::StateMachine::KvIStateMachine>()->removeTestingListener(this);
}

// Nothing to do on arrival: waitForPendingMessages posts this message as a marker and watches its
// send id, not this callback.
void KvAutomatedTestHelper::onTestMessage(const MessageTest&)
{
}

// State and count change under one lock, so a reader never sees the new state with the old count.
// A state beyond the count array still becomes the current state but is not counted.
void KvAutomatedTestHelper::StateEntry(StateId state, StateMachineClient::EventPtr)
{
    std::lock_guard lock(m_state_mutex);
    m_state_id = state;
    if (const auto index = static_cast<std::size_t>(state); index < m_state_entry_counts.size())
        ++m_state_entry_counts[index];
    KV::Test::KvAutomatedTestStatusLineHandler::setCurrentStateId(state);
}

// Records the event that made the machine leave a state; an event handled without leaving one does
// not come through here. An exit without an event is stored as Invalid.
void KvAutomatedTestHelper::StateExit(StateId, StateMachineClient::EventPtr event)
{
    std::lock_guard lock(m_state_mutex);
    m_event_id = event != nullptr ? StateMachineClient::getEventIdOf(event) : EventId::Invalid;
    KV::Test::KvAutomatedTestStatusLineHandler::setLastEventId(m_event_id);
}

// The id stays in the set until waitForEventProcessed takes it out, so an event handled before the
// wait begins is not missed.
void KvAutomatedTestHelper::eventProcessed(int send_id)
{
    std::lock_guard lock(m_send_id_mutex);
    m_processed_event_send_ids.insert(send_id);
}

StateId KvAutomatedTestHelper::getStateId()
{
    std::lock_guard lock(m_state_mutex);
    return m_state_id;
}

EventId KvAutomatedTestHelper::getEventId()
{
    std::lock_guard lock(m_state_mutex);
    return m_event_id;
}

// Raises the same error as the executor does for a stop request, so a long wait ends the test the
// way a command would.
void KvAutomatedTestHelper::throwIfStopped()
{
    if (m_stop_tests.load())
    {
        KV_LOG(Trace, Test, "Wait ended: the tests are stopping");
        KV::ErrorHandling::KvErrorHandler::setErrorAndThrow<KV::ErrorHandling::ErrorCode::Test::FlowControl_TestsStopped>(
            KV_SOURCE_LOCATION);
    }
}

// Checking on both sides of the sleep means that a stop requested meanwhile is noticed before the
// caller reads its condition again, at most about one step late.
void KvAutomatedTestHelper::sleepStep(int step_ms)
{
    throwIfStopped();
    std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
    throwIfStopped();
}

// Returns true if the condition stopped holding before the timeout. Only the nominal steps are
// added up, so slow conditions make the real wait longer. With a timeout of 100 and a step of 50,
// a condition that keeps holding is read at 0, 50 and 100, and the result is false. At 100 the
// result is false whatever the condition says, and likewise a timeout of 0 gives false. The step
// must be above 0, or elapsed would never grow.
bool KvAutomatedTestHelper::waitWhile(int timeout_ms, int step_ms, const std::function<bool()>& condition)
{
    int elapsed = 0;
    while (true)
    {
        const bool holds = condition();
        if (elapsed >= timeout_ms || !holds)
            return elapsed < timeout_ms;
        sleepStep(step_ms);
        elapsed += step_ms;
    }
}

// Sees only the state at each poll. A state entered and left again within one step is missed;
// waitForStateEntered covers that case.
bool KvAutomatedTestHelper::waitForState(StateId state, int timeout_ms, int step_ms)
{
    return waitWhile(timeout_ms, step_ms, [state] { return getStateId() != state; });
}

// Compares with the event of the latest state exit, so it succeeds at once if that event is still
// the recorded one from an earlier transition.
bool KvAutomatedTestHelper::waitForEvent(EventId event, int timeout_ms, int step_ms)
{
    return waitWhile(timeout_ms, step_ms, [event] { return getEventId() != event; });
}

// Tries the ids in passes and reads the current value afresh for each id. Every id adds one step
// to elapsed, matched or not, and a pass is finished even after a match. With three ids and a step
// of 100 a pass counts as 300, so a match in the first pass gives true only for a timeout above
// 300. An empty list or a timeout of 0 or less gives false without any reading.
template <class Id, class Read>
bool KvAutomatedTestHelper::waitForAny(std::initializer_list<Id> ids, int timeout_ms, int step_ms, Read read)
{
    if (timeout_ms <= 0 || ids.size() == 0)
        return false;
    int elapsed = 0;
    while (true)
    {
        bool matched = false;
        for (const Id id : ids)
        {
            // Only an id that does not match costs a real sleep, so a pass with a match takes less
            // time than elapsed says.
            if (read() == id)
                matched = true;
            else
                sleepStep(step_ms);
            elapsed += step_ms;
        }
        if (matched)
            return elapsed < timeout_ms;
        if (elapsed >= timeout_ms)
            return false;
    }
}

bool KvAutomatedTestHelper::waitForAnyState(std::initializer_list<StateId> states, int timeout_ms, int step_ms)
{
    return waitForAny(states, timeout_ms, step_ms, &KvAutomatedTestHelper::getStateId);
}

bool KvAutomatedTestHelper::waitForAnyEvent(std::initializer_list<EventId> events, int timeout_ms, int step_ms)
{
    return waitForAny(events, timeout_ms, step_ms, &KvAutomatedTestHelper::getEventId);
}

bool KvAutomatedTestHelper::waitUntilIdle(int timeout_ms)
{
    return waitWhile(timeout_ms, 10, [this] { return !isIdle(); });
}

bool KvAutomatedTestHelper::isIdle() const
{
    // DiscLayout alone may be the state from before an event still on its
    // way (a message whose receiver posts it, an event not yet received or
    // held back). A message is off the pending count only after its
    // receivers ran, so an event it posted is received or pending by then;
    // an event handled between the readings may have posted another.
    const int last_handled = m_state_machine->getLastProcessedEventSendId();
    if (KvMessageHandler::hasPendingMessages() || m_state_machine->hasPendingEvents(true)
        || getStateId() != StateId::DiscLayout)
        return false;
    // This comparison has to come last. If the id was 41 at the start and is 42 now, event 42 ran
    // between the readings and they cannot be taken together, so the answer is false and the
    // caller polls again.
    return m_state_machine->getLastProcessedEventSendId() == last_handled;
}

// Samples every 250 ms and gives up at the first difference. A duration of 600 sleeps three times,
// 750 ms in all. A change that is undone between two samples goes unnoticed.
bool KvAutomatedTestHelper::isStateStable(int duration_ms)
{
    const StateId start = getStateId();
    int elapsed = 0;
    while (elapsed < duration_ms && getStateId() == start)
    {
        sleepStep(250);
        elapsed += 250;
    }
    return getStateId() == start;
}

// Compares with the last processed id instead of looking for this very one, so it also ends when a
// message with a higher id has been handled. Running out of time fails the test.
void KvAutomatedTestHelper::waitForMessagesProcessed(int send_id, int timeout_ms)
{
    Util::KvTestVerify::verify(
        waitWhile(timeout_ms, 100, [send_id] { return KvMessageHandler::getLastSendIdProcessed() < send_id; }));
}

void KvAutomatedTestHelper::waitForPendingMessages(int timeout_ms)
{
    waitForMessagesProcessed(KvMessageHandler::postMessageAsync(new MessageTest()), timeout_ms);
}

// The erase both tests for the id and uses it up, so a second wait for the same id runs into the
// timeout. The lock is held only while the condition is read, not during the sleep, which lets
// eventProcessed add the id.
void KvAutomatedTestHelper::waitForEventProcessed(int send_id, int timeout_ms)
{
    Util::KvTestVerify::verify(waitWhile(timeout_ms, 100, [this, send_id] {
        std::lock_guard lock(m_send_id_mutex);
        return m_processed_event_send_ids.erase(send_id) == 0;
    }));
}

// A plain sleep that does not look at the stop flag, unlike sleepStep.
void KvAutomatedTestHelper::waitOneSecond()
{
    std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Read this before triggering an action and pass the result to waitForStateEntered as
// entries_before. A state outside the array gives 0.
int KvAutomatedTestHelper::getStateEntryCount(StateId state)
{
    std::lock_guard lock(m_state_mutex);
    const auto index = static_cast<std::size_t>(state);
    return index < m_state_entry_counts.size() ? m_state_entry_counts[index] : 0;
}

// Waits for the count to rise above entries_before: with 3 entries before, it ends at 4, even if
// the state has been left again by then.
bool KvAutomatedTestHelper::waitForStateEntered(StateId state, int entries_before, int timeout_ms, int step_ms)
{
    return waitWhile(timeout_ms, step_ms, [state, entries_before] { return getStateEntryCount(state) <= entries_before; });
}

bool KvAutomatedTestHelper::waitForNoPendingEvents(int timeout_ms)
{
    // An event posted but not yet received is not pending in the state
    // machine yet: the poster's last send id covers it.
    const int last_posted = KV::StateMachine::KvPoster::m_last_async_event_sent_id.load();
    // last_posted is fixed before the wait, so events posted during it are noticed only through
    // hasPendingEvents.
    return waitWhile(timeout_ms, 10, [this, last_posted] {
        return m_state_machine->hasPendingEvents(true) || m_state_machine->getLastProcessedEventSendId() < last_posted;
    });
}

// Lets the queue drain before a test posts its own event, and fails the test if events are still
// pending after the default timeout.
void KvAutomatedTestHelper::waitBeforePost()
{
    Util::KvTestVerify::verify(
        waitWhile(DefaultTimeoutMs, 50, [this] { return m_state_machine->hasPendingEvents(true); }));
}

// Returns the id unchanged so that it can wrap a post call and feed waitForEventProcessed; a
// negative id fails the test.
int KvAutomatedTestHelper::checkPosted(int send_id)
{
    Util::KvTestVerify::verify(send_id >= 0);
    return send_id;
}

// ---- Services looked up at first use ----

namespace
{
// A null result is looked up again on the next call, so a service may be registered after the
// helper is built. Once found, the pointer is kept, and a later replacement in the registry is not
// noticed. Threads arriving together may each do the lookup, and the last store stays.
template <class Interface>
Interface* lookUpOnce(std::atomic<Interface*>& cached)
{
    Interface* found = cached.load();
    if (found == nullptr)
    {
        found = InterfaceManager().getInterface<Interface>();
        cached.store(found);
    }
    return found;
}
} // namespace

KV::ProjectHandling::KvIProjectState* KvAutomatedTestHelper::getProjectState() const
{
    return lookUpOnce(m_project_state);
}

KV::ProjectHandling::KvIProjectHandler* KvAutomatedTestHelper::getProjectHandler() const
{
    return lookUpOnce(m_project_handler);
}

KV::UI::KvICommandHandler* KvAutomatedTestHelper::getCommandHandler() const
{
    return lookUpOnce(m_command_handler);
}

KvIAudioController* KvAutomatedTestHelper::getAudioController() const
{
    return lookUpOnce(m_audio_controller);
}

KV::Config::KvIConfigManager* KvAutomatedTestHelper::getConfigManager() const
{
    return lookUpOnce(m_config_manager);
}

KV::ThreadPool::KvIThreadPool* KvAutomatedTestHelper::getThreadPool() const
{
    return lookUpOnce(m_thread_pool);
}

// ---- Commands ----

bool KvAutomatedTestHelper::executeCommand(KV::UI::KvCommandIdentifier command)
{
    const auto command_object = getCommandHandler()->getCommand(command);
    if (command_object == nullptr)
    {
        Util::KvTestVerify::verify(false);
        return false;
    }
    // The command may be disabled for a while as the application works, so it is polled every 500
    // ms before the test is failed.
    if (!waitWhile(DefaultTimeoutMs, 500, [&command_object] { return !command_object->isEnabled(); }))
    {
        KV_LOG(Error, Test, "Command stayed disabled: " << KV::Enum::name(command));
        Util::KvTestVerify::verify(false);
        return false;
    }
    // The task may run after this method has returned, so it captures command_object by value; a
    // reference would dangle. True means only that the command was handed over, and the caller has
    // to wait for its effect.
    KV::Threading::KvMainThreadTask::callNonBlocking(KV_SOURCE_LOCATION, [command_object] { command_object->execute(); });
    return true;
}

// ---- Project queries ----

namespace
{
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;

// The lock lives until read has returned. The auto return type hands the result back by value, but
// a callback must not return a pointer into the project, which would outlive the lock.
template <class Read>
auto readProject(Read read)
{
    KvProjectDataLock lock(LockFlags::AccessRead, KV_SOURCE_LOCATION);
    Util::KvTestVerify::verify(lock.isLocked());
    return read(lock.getAccess().getProjectDataConst());
}
} // namespace

int KvAutomatedTestHelper::getNumSides() const
{
    return readProject([](const KV::Data::KvProjectData& project) { return project.getNumSides(); });
}

int KvAutomatedTestHelper::getNumFiles(int side) const
{
    return readProject(
        [side](const KV::Data::KvProjectData& project) { return project.getSideRefConst(side).getTrackCount(); });
}

// Adds up all sides under a single lock, so the total cannot mix two versions of the project as
// separate calls of getNumFiles could.
int KvAutomatedTestHelper::getNumFilesOfAllSides() const
{
    return readProject([](const KV::Data::KvProjectData& project) {
        int count = 0;
        for (const auto& side : project.getSidesRefConst())
            count += side.getTrackCount();
        return count;
    });
}

// Each track counts as one marker, so the track count is the answer.
int KvAutomatedTestHelper::getNumMarkers(int side) const
{
    return getNumFiles(side);
}

int KvAutomatedTestHelper::getNumMarkersOfAllSides() const
{
    return getNumFilesOfAllSides();
}

// Hashes the raw float bytes of each channel, joins the hex digests and hashes that text; two
// channels give 64 characters to hash. The result changes with a single differing bit in any
// sample and with the channel order, so it suits exact comparison only.
juce::String KvAutomatedTestHelper::hashOfChannels(const juce::AudioBuffer<float>& buffer)
{
    juce::String digests;
    const auto bytes = static_cast<std::size_t>(buffer.getNumSamples()) * sizeof(float);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        digests += juce::MD5(buffer.getReadPointer(channel), bytes).toHexString();
    return juce::MD5(digests.toUTF8()).toHexString();
}

juce::String KvAutomatedTestHelper::getGrooveHashOfSide(int side) const
{
    return readProject([side](const KV::Data::KvProjectData& project) {
        return project.getSideRefConst(side).getGrooveBufferRefConst().getHash();
    });
}

juce::String KvAutomatedTestHelper::getPreviewHashOfSide(int side) const
{
    // The hash is computed inside the callback because the buffer belongs to the project and may
    // be read only while the lock is held.
    return readProject([side](const KV::Data::KvProjectData& project) {
        return hashOfChannels(project.getSideRefConst(side).getPreviewBufferRefConst());
    });
}

// Falls back to 4 when the configuration item is not found.
int KvAutomatedTestHelper::getMaxNumSides()
{
    const auto* item = KV::Config::findConfigItem<7>();
    return item != nullptr ? item->get() : 4;
}

bool KvAutomatedTestHelper::isProjectSaved()
{
    return getProjectState()->hasFlags(KV::ProjectHandling::ProjectStateFlags::IsSaved);
}

// Changes only the state flag and runs no save command, so a test can set up either state without
// a file.
void KvAutomatedTestHelper::setProjectSaved(bool saved)
{
    if (saved)
        getProjectState()->addFlag(KV::ProjectHandling::ProjectStateFlags::IsSaved);
    else
        getProjectState()->removeFlag(KV::ProjectHandling::ProjectStateFlags::IsSaved);
}

// ---- Files ----

juce::File KvAutomatedTestHelper::getTemporaryFolder()
{
    // Held over both the check and the creation, so that two threads asking at once get the same
    // folder. If the folder has been removed in the meantime, a new one is made.
    std::lock_guard lock(m_folder_mutex);
    if (m_temporary_folder != juce::File() && m_temporary_folder.isDirectory())
        return m_temporary_folder;
    // The files of a run are not left in a shared folder under fixed names:
    // a folder of the run's own, private, in the application's private one.
    const auto parent = KV::Util::KvFile::getTempDataDirectory();
    Util::KvTestVerify::verify(parent != juce::File());
    const auto folder = parent.getChildFile("KvTestRun-" + juce::Uuid().toDashedString());
    // Mode 0700 limits the folder to its owner from the moment it exists. mkdir makes no missing
    // parents and fails if the path is already taken, so success means that the folder was made
    // here.
    const bool created = ::mkdir(folder.getFullPathName().toRawUTF8(), 0700) == 0;
    Util::KvTestVerify::verify(created);
    // Only a folder made here is remembered, because the destructor deletes the remembered one
    // with all its contents.
    if (created)
        m_temporary_folder = folder;
    return folder;
}

juce::File KvAutomatedTestHelper::getTestProjectFile()
{
    return getTemporaryFolder().getChildFile(TestProjectFileName);
}

std::string KvAutomatedTestHelper::getTestProjectFilePath()
{
    return getTestProjectFile().getFullPathName().toStdString();
}

// Gives a fresh path on each call and creates no file. The extension is appended as it stands, so
// a configured one has to bring its own dot, as the fallback does.
juce::File KvAutomatedTestHelper::getNewTemporaryProjectFile()
{
    const auto* item = KV::Config::findConfigItem<2>();
    const juce::String extension = item != nullptr ? juce::String(item->get()) : ".groove";
    return getTemporaryFolder().getChildFile(juce::Uuid().toDashedString() + extension);
}

bool KvAutomatedTestHelper::fileExists(const juce::File& file)
{
    return file.existsAsFile();
}

bool KvAutomatedTestHelper::fileExists(const std::string& path)
{
    return fileExists(juce::String(path));
}

// juce::File expects an absolute path, so a relative one is answered with false before a File is
// built from it. A directory also gives false.
bool KvAutomatedTestHelper::fileExists(const juce::String& path)
{
    return juce::File::isAbsolutePath(path) && fileExists(juce::File(path));
}

// False means either that there was no such file or that it could not be deleted.
bool KvAutomatedTestHelper::deleteFileIfExists(const std::string& path)
{
    return fileExists(path) && juce::File(juce::String(path)).deleteFile();
}

// ---- Playback ----

void KvAutomatedTestHelper::setAudioMuted(bool muted)
{
    auto* audio = getAudioController();
    const auto apply = [audio, muted] {
        KV::Threading::KvMainThreadTask::callBlocking(KV_SOURCE_LOCATION, [audio, muted] { audio->setMuted(muted); });
    };
    // The pause falls on the muted side both ways: muting comes first and then waits, unmuting
    // waits and then applies. The call blocks, so the new setting is in place when this method
    // returns.
    if (muted)
        apply();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!muted)
        apply();
}

void KvAutomatedTestHelper::setPlayheadPosition(int sample)
{
    auto* audio = getAudioController();
    KV::Threading::KvMainThreadTask::callBlocking(KV_SOURCE_LOCATION,
                                                  [audio, sample] { audio->setPlayheadPosition(sample); });
}

void KvAutomatedTestHelper::playForDuration(int duration_ms, bool muted)
{
    // A local executor has no hooks and numbers its commands from 1 again, apart from the shared
    // executor.
    KvAutomatedTestCaseExecutor executor;
    if (muted)
        setAudioMuted(true);
    setPlayheadPosition(0);
    // The same toggle starts and stops playback, so playback must be stopped on entry. Muting
    // before the first and unmuting after the second keeps the whole playing time silent.
    executor.runTest<KvTestCommandTogglePlayback>();
    std::this_thread::sleep_for(std::chrono::milliseconds(duration_ms));
    executor.runTest<KvTestCommandTogglePlayback>();
    if (muted)
        setAudioMuted(false);
}

// ---- Filling and visiting ----

void KvAutomatedTestHelper::fillSidesWithFiles(const KV::Test::Util::KvTestingDataFiles& data, int num_sides,
                                               int files_per_side)
{
    // Larger requests are cut to the limits without an error, so a caller should not count on
    // getting num_sides sides.
    const int sides = std::min(num_sides, getMaxNumSides());
    const int per_side = std::min(files_per_side, MaxFilesPerSide);
    KvAutomatedTestCaseExecutor executor;
    for (int side = 0; side < sides; ++side)
    {
        // The project is expected to have its first side already; only the later ones are added.
        if (side > 0)
            executor.runTest<KvTestCommandAddSide>();
        // Each pass adds the whole file set, so a side may end up above per_side: with 8 wanted
        // and 5 tracks added per pass, it ends at 10.
        while (getNumFiles(side) < per_side)
        {
            const int before = getNumFiles(side);
            executor.runTest<KvTestCommandAddFiles>(data.getFiles());
            // A pass that adds nothing would repeat for ever.
            if (getNumFiles(side) <= before)
            {
                KV_LOG(Error, Test, "Adding the files of " << data.m_name << " added no track to side " << side);
                Util::KvTestVerify::verify(false);
                return;
            }
        }
    }
}

// Takes no lock itself: the caller must already hold one that matches lock_flags, which only
// select the kind of access here. The track number runs on across sides, so with 3 tracks on side
// 0 the first track of side 1 is number 3.
void KvAutomatedTestHelper::forEachTrack(KV::ProjectHandling::LockFlags lock_flags,
                                         const std::function<void(int side, int track, KV::Data::KvTrack& data)>& function)
{
    const auto access = KvProjectDataLock::getAccessWithoutLocking(KV::ProjectHandling::getAccessType(lock_flags));
    auto& project = access.getProjectData();
    int number = 0;
    for (int side = 0; side < project.getNumSides(); ++side)
        for (auto& track : project.getSideRef(side).getTracksRef())
            function(side, number++, track);
}

juce::File KvAutomatedTestHelper::addFileThenSave(const juce::File& file, bool generate, bool save)
{
    auto* mock = m_test_manager->getUserInteractionMock();
    const auto previous = mock->getUserResponse();
    // Questions put to the mock while the commands run are answered with No; the former answer is
    // put back at the end.
    mock->setUserResponse(KV::UI::KvUserResponse::No);
    KvAutomatedTestCaseExecutor executor;
    executor.runTest<KvTestCommandAddFiles>(file);
    // Generated before saving, so that the project is saved after the groove has been made.
    if (generate)
        executor.runTest<KvTestCommandGenerateGroove>();
    // Stays an empty File when nothing is saved, which callers can test for.
    juce::File result;
    if (save)
    {
        result = getNewTemporaryProjectFile();
        executor.runTest<KvTestCommandSaveProject>(result);
    }
    mock->setUserResponse(previous);
    return result;
}

juce::File KvAutomatedTestHelper::addFileAndSaveProject(const juce::File& file, bool save)
{
    return addFileThenSave(file, false, save);
}

juce::File KvAutomatedTestHelper::addFileGenerateGrooveAndSaveProject(const juce::File& file, bool save)
{
    return addFileThenSave(file, true, save);
}

// ---- Test data ----

void KvAutomatedTestHelper::CheckTestFiles()
{
    // Stops at the first missing file and names it in the error, so a run with several gaps
    // reports them one at a time.
    for (const auto* sets : {&TestData::AllTracks, &TestData::AllProjectFiles})
        for (const auto& set : *sets)
            for (const auto& path : set.getFilePaths())
                if (!fileExists(path))
                {
                    KV_LOG(Debug, Test, "Test file not found : " << path);
                    KV::ErrorHandling::KvErrorHandler::setErrorAndThrow<KV::ErrorHandling::ErrorCode::File::NotFound>(
                        KV_SOURCE_LOCATION, path);
                }
}

namespace
{
void throwFolderNotFound(const juce::File& folder)
{
    KV::ErrorHandling::KvErrorHandler::setErrorAndThrow<KV::ErrorHandling::ErrorCode::File::NotFound>(
        KV_SOURCE_LOCATION, folder.getFullPathName().toStdString());
}

// Without the configuration item the run counts as attended, and dialogs may be shown.
bool isUnattended()
{
    const auto* item = KV::Config::findConfigItem<23>();
    return item != nullptr && item->get();
}

// Opens a dialog, so both callers run it in a main thread task. An unknown kind gives an empty
// File without showing anything.
juce::File chooseFileObject(KvAutomatedTestHelper::FileObjectToBrowse kind, const juce::String& title,
                            const juce::File& initial)
{
    using Kind = KvAutomatedTestHelper::FileObjectToBrowse;
    using Mode = KV::UI::KvNativeFileChooser::Mode;
    Mode mode = Mode::Open;
    switch (kind)
    {
    case Kind::FileToSave:
        mode = Mode::Save;
        break;
    case Kind::FileToOpen:
        mode = Mode::Open;
        break;
    case Kind::Folder:
        mode = Mode::Folder;
        break;
    default:
        return {};
    }
    return KV::UI::KvNativeFileChooser::chooseOne({title, initial, "*.*", mode});
}
} // namespace

void KvAutomatedTestHelper::checkAndSetCloudFolderIfNeeded() const
{
    const juce::String root(Util::KvTestingPaths::getNextCloudRoot());
    // A root that is not absolute becomes an empty File and is then handled like a missing folder.
    const juce::File folder = juce::File::isAbsolutePath(root) ? juce::File(root) : juce::File();
    if (folder != juce::File() && folder.isDirectory())
        return;
    // Nobody is there to answer in an unattended run.
    if (isUnattended())
    {
        KV_LOG(Error, Test, "Test data folder not found: \"" << root.toStdString() << "\"");
        throwFolderNotFound(folder);
        return;
    }
    // Box and chooser in one task on the message thread; this thread waits.
    juce::File chosen;
    KV::Threading::KvMainThreadTask::callBlocking(KV_SOURCE_LOCATION, [&chosen] {
        // The box gets done as its callback, so the wait lasts until the box is dismissed and the
        // chooser opens only after that.
        KV::UI::KvModalLoop::showAndWait([](juce::ModalComponentManager::Callback* done) {
            juce::AlertWindow::showMessageBoxAsync(
                juce::MessageBoxIconType::InfoIcon, "Nextcloud folder",
                "The nextcloud folder was not found. Please select the folder where Nextcloud is mapped to.", {},
                nullptr, done);
        });
        chosen = chooseFileObject(FileObjectToBrowse::Folder, "Select the Nextcloud folder", juce::File());
    });
    // An empty or vanished choice ends in the same error as an unattended run, but with the chosen
    // path instead of the configured one.
    if (!chosen.isDirectory())
    {
        throwFolderNotFound(chosen);
        return;
    }
    Util::KvTestingPaths::setNextCloudRoot(chosen.getFullPathName().toStdString());
}

juce::File KvAutomatedTestHelper::browseForFileObject(FileObjectToBrowse kind, std::string_view title,
                                                      juce::File initial) const
{
    // An unknown kind fails here, on the caller's thread, not inside the
    // message thread's task.
    if (kind != FileObjectToBrowse::FileToSave && kind != FileObjectToBrowse::FileToOpen &&
        kind != FileObjectToBrowse::Folder)
    {
        Util::KvTestVerify::verify(false);
        return {};
    }
    juce::File result;
    const juce::String title_text{std::string(title)};
    // The task writes to result and reads the other locals by reference, which works only because
    // the call blocks until the task is done.
    KV::Threading::KvMainThreadTask::callBlocking(
        KV_SOURCE_LOCATION, [&result, kind, &title_text, &initial] { result = chooseFileObject(kind, title_text, initial); });
    return result;
}
} // namespace KV::Test::AutomatedTest
