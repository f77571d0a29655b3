/*
 * Starts and stops the real components in one process and checks the order of creation, of
 * run-level calls and of log lines. A test builds them through createComponents, or through the
 * same steps with observing subclasses, moves KvStartupHandler through its states, and ends with
 * destroyComponents. Listeners write into global records, which are compared with fixed lists. The
 * interface registry, the application state and the components factory outlive a single test, so
 * tests that need it put the run level back at the end. Listeners that depend on a component are
 * released before the components go.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Components/AudioController/KvIAudioController.h"
#include "Components/AudioDevice/KvAudioDeviceHandler.h"
#include "Components/AudioDevice/KvNullAudioIODevice.h"
#include "Components/Lifecycle/KvComponentsSetup.h"
#include "Components/Lifecycle/KvProductionComponents.h"
#include "Components/Lifecycle/KvStartupHandler.h"
#include "Components/Presets/KvIPresetHandler.h"
#include "Components/ProjectData/Typewrapper/KvIProjectDataChangeNotificationDispatcher.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/TextTranslationHandler/KvITextTranslationHandler.h"
#include "Exceptions/OrliskException.h"
#include "Infrastructure/Common/KvApplicationState.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ConfigManagement/KvIConfigItemChangeNotificationDispatcher.h"
#include "Infrastructure/ConfigManagement/KvIConfigManager.h"
#include "Infrastructure/Messaging/KvIMessaging.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageHandlerInterfaceBase.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadRunLevel.h"
#include "Infrastructure/RunlevelHandler/KvRunlevelClient.h"
#include "Infrastructure/Shutdown/KvIShutdownSynchronizer.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/StateMachine/KvIStateMachineClientRegistration.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "Infrastructure/ThreadPool/KvIThreadPoolMessageThread.h"
#include "Source/Infrastructure/Common/KvTemporaryHome.h"
#include "Support/KvLogCapture.h"
#include "Support/KvTestSupport.h"
#include "UserInterface/Appearance/KvIStyle.h"

namespace
{
using namespace KV::Lifecycle;
using RunLevel = Interfaceable::RunLevel;
using KV::Main::KvApplicationState;

// Points to a vector local to the running test and has to be null again before that vector ends.
// While it is null, note drops its text, so the recording classes also work without a record.
std::vector<std::string>* g_record = nullptr;

void note(const std::string& text)
{
    if (g_record)
        g_record->push_back(text);
}

std::string levelName(RunLevel level)
{
    return std::string(KV::Enum::name(level));
}

// A registered service that notes its run-level call and what the
// application state reads at that moment.
class KvITestRunLevelService : public Interfaceable, public InterfaceClass<KvITestRunLevelService>
{
};
class RecordingService : public KvITestRunLevelService
{
public:
    void setRunLevel(RunLevel level) override
    {
        // The state is read inside the call, so "interface:Running state:Running" proves that the
        // application state was changed before the services were told.
        note("interface:" + levelName(level) + " state:" + levelName(KvApplicationState::getRunLevel()));
    }
};

using KvMessageRunLevelChanged =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::RunLevelChanged, KV::Messaging::KvMessagePayloadRunLevel>;

class RecordingReceiver : public KV::Messaging::KvMessageListener<RecordingReceiver>
{
public:
    RecordingReceiver()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &RecordingReceiver::handleMessageRunLevelChanged);
    }
    // Listening ends in the derived destructor, while the handler's object is still whole; by the
    // time the base destructor runs, the derived part is gone.
    ~RecordingReceiver() override { stopListening(); }
    void handleMessageRunLevelChanged(KvMessageRunLevelChanged& message)
    {
        note("message:" + levelName(message.getPayload().getRunLevel()));
    }
};

// Has no registration code of its own. An instance made before the components also gets
// Initializing, which a service or receiver made after them misses.
class RecordingClient : public KvRunlevelClient<RecordingClient>
{
public:
    void runLevelChanged(RunLevel level) override { note("client:" + levelName(level)); }
};

// Lookup of every interface the components publish (the services still
// held by placeholders publish none yet: command handler, test manager,
// automated-test factory, dialogs).
struct Published
{
    const char* name;
    // A plain function pointer hides the interface type, so that look-ups for unrelated interfaces
    // fit into one array.
    bool (*present)();
};
// A temporary InterfaceManager is enough, because the registered interfaces are shared between its
// instances.
template <class T>
bool has()
{
    return InterfaceManager().hasInterface<T>();
}
// Walked once after creation, when every row must be present, and once after destruction, when
// none may be. An interface missing here is not covered by either check.
const Published published[] = {
    {"message handler", &has<KvMessageHandlerInterfaceBase>},
    {"config dispatcher", &has<KV::Config::KvIConfigItemChangeNotificationDispatcher>},
    {"config manager", &has<KV::Config::KvIConfigManager>},
    {"state machine", &has<KV::StateMachine::KvIStateMachine>},
    {"state machine clients", &has<KV::StateMachine::KvIStateMachineClientRegistration>},
    {"thread pool", &has<KV::ThreadPool::KvIThreadPool>},
    {"thread pool thread", &has<KV::ThreadPool::KvIThreadPoolMessageThread>},
    {"messaging", &has<KV::Messaging::KvIMessaging>},
    {"project data dispatcher", &has<KV::Data::KvIProjectDataChangeNotificationDispatcher>},
    {"texts", &has<KV::Resources::KvITextTranslationHandler>},
    {"project state", &has<KV::ProjectHandling::KvIProjectState>},
    {"project handler", &has<KV::ProjectHandling::KvIProjectHandler>},
    {"presets", &has<KV::Preset::KvIPresetHandler>},
    {"audio device", &has<KV::Audio::KvIAudioDeviceHandler>},
    {"audio controller", &has<KvIAudioController>},
    {"shutdown synchronizer", &has<KV::Lifecycle::KvIShutdownSynchronizer>},
    {"style", &has<KV::UI::Style::KvIStyle>},
};

// Start-up from run level Running to its end (the post-init actions come
// with the main window).
void finishStartUp(KvStartupHandler& startup)
{
    using Proxy = KvStartupHandlerProxy;
    // The run level is set before the start-up state, so the log shows "Runlevel:Running" ahead of
    // "RunLevel_Running"; the expected event list relies on this order.
    startup.executeStartupStep([](Proxy& p) {
        setRunLevel(RunLevel::Running);
        p.setStartupState(StartupState::RunLevel_Running);
    });
    startup.executeStartupStep([](Proxy& p) {
        p.setStartupState(StartupState::CommandLineSecondPhase);
        p.setStartupState(StartupState::PostInitDone);
    });
    startup.setUpAndRunning();
}

// Each component's create ('c') and destroy ('d') with its id, noted after
// the component's own step returned.
std::vector<std::pair<char, int>> g_component_calls;

// Wraps a production component without changing its work or its id, so the factory treats it like
// the original.
template <class Component>
class Observed : public Component
{
public:
    void create() override
    {
        // The real step comes first: if it throws, no entry is written, and an entry therefore
        // stands for a finished create.
        Component::create();
        // The explicit this is needed because getComponentId comes from a base class that depends
        // on the template parameter.
        g_component_calls.emplace_back('c', static_cast<int>(this->getComponentId()));
    }
    void destroy() override
    {
        Component::destroy();
        g_component_calls.emplace_back('d', static_cast<int>(this->getComponentId()));
    }
};

// The list object only carries types for deduction. The fold registers them in list order, so the
// observed components keep the production order.
template <class... Components>
void registerObserved(KvComponentsFactory& factory, KvComponentList<Components...>)
{
    (factory.registerComponent<Observed<Components>>(), ...);
}

// Told by the state machine on the message thread, after the components
// that joined before it.
class DiscLayoutListener : public KV::StateMachine::KvIStateMachineListener
{
public:
    // The event is ignored and other states are passed over; only entries into DiscLayout are
    // counted, so a test can tell one entry from two.
    void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr) override
    {
        if (state == StateMachineClient::StateId::DiscLayout)
            ++m_disc_layout_entries;
    }
    std::atomic<int> m_disc_layout_entries{0};
};

// The components start as the application starts them: in a fresh home
// folder (presets, device state) and on the Null audio device.
class KvComponentsSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* previous = std::getenv(KV::Audio::KvAudioDeviceHandler::DeviceTypeVariable);
        // The value is copied before setenv, which may invalidate the pointer that getenv
        // returned. An empty optional means the variable was not set, which differs from being set
        // to an empty text.
        m_previous_device_type = previous ? std::optional<std::string>(previous) : std::nullopt;
        ::setenv(KV::Audio::KvAudioDeviceHandler::DeviceTypeVariable, "Null", 1);
    }

    void TearDown() override
    {
        // A variable that was not set before is removed again rather than left as an empty text,
        // so later tests find the environment as it was.
        if (m_previous_device_type)
            ::setenv(KV::Audio::KvAudioDeviceHandler::DeviceTypeVariable, m_previous_device_type->c_str(), 1);
        else
            ::unsetenv(KV::Audio::KvAudioDeviceHandler::DeviceTypeVariable);
    }

    // As a member it is made before SetUp and removed after TearDown, so the folder exists for the
    // whole test body.
    KV::Test::KvTemporaryHome m_home;
    std::optional<std::string> m_previous_device_type;
};

TEST_F(KvComponentsSetupTest, ProductionComponentsAreRegisteredInDependencyOrder)
{
    KvComponentsFactory factory;
    registerProductionComponents(factory);
    // The ids in registration order, each of 1 to 20 once. They don't follow their numbers: 19
    // comes fourth, before 13. The engine test below holds the same table, so a change of order
    // has to be made in both.
    const std::vector<int> table{1, 2, 3, 19, 13, 17, 18, 5, 6, 9, 11, 10, 7, 8, 12, 4, 16, 14, 15, 20};
    std::vector<int> order;
    for (const auto id : factory.getComponentOrder())
        order.push_back(static_cast<int>(id));
    EXPECT_EQ(order, table);
}

TEST_F(KvComponentsSetupTest, StartUpAndShutDownReachEveryListenerInOrderAndEmptyTheRegistry)
{
    std::vector<std::string> record;
    g_record = &record;
    KV::Test::KvLogCapture log;
    KvStartupHandler startup;
    // Made before createComponents so that it is there for the Initializing level.
    RecordingClient client;

    using Proxy = KvStartupHandlerProxy;
    startup.executeStartupStep([](Proxy& p) { p.setStartupState(StartupState::LoggedConfigured); });
    startup.executeStartupStep([](Proxy& p) { p.setStartupState(StartupState::CommandLineFirstPhase); });
    startup.executeStartupStep([](Proxy& p) { p.setStartupState(StartupState::ExceptionHandlerRegistered); });
    startup.executeStartupStep([](Proxy& p) {
        // Also sets the run level to Initializing, which is why the log shows that level before
        // the InterfacesCreated state.
        createComponents();
        p.setStartupState(StartupState::InterfacesCreated);
    });
    for (const auto& service : published)
        EXPECT_TRUE(service.present()) << service.name;
    EXPECT_EQ(KvApplicationState::getRunLevel(), RunLevel::Initializing);

    RecordingService service;
    // The registry gets the address of a local object. It joins after Initializing, so its first
    // entry in the record is Running.
    InterfaceManager().setInterface<KvITestRunLevelService>(&service);
    auto receiver = std::make_unique<RecordingReceiver>();
    startup.executeStartupStep([](Proxy& p) { p.setStartupState(StartupState::MainWindowCreated); });
    finishStartUp(startup);
    EXPECT_TRUE(startup.isUpAndRunning());

    // Released while the message handler still exists, because its destructor calls stopListening.
    // For the same reason the expected record has no message entry for Shutdown.
    receiver.reset();
    destroyComponents();
    // The client lives on to the end of the test; from here on its notes are dropped, and no later
    // test finds a pointer to a vector that has gone.
    g_record = nullptr;

    // Initializing reached the client only (the others joined later);
    // Running and Shutdown reached all four kinds in order, the application
    // state first.
    const std::vector<std::string> expected{
        "client:Initializing",
        "interface:Running state:Running", "message:Running", "client:Running",
        "interface:Shutdown state:Shutdown", "client:Shutdown",
    };
    EXPECT_EQ(record, expected);
    EXPECT_EQ(KvApplicationState::getRunLevel(), RunLevel::Shutdown);

    for (const auto& published_service : published)
        EXPECT_FALSE(published_service.present()) << published_service.name;
    EXPECT_FALSE(InterfaceManager().hasInterface<KvITestRunLevelService>()) << "the registry is emptied";
    EXPECT_EQ(g_components_factory, nullptr);
    // Caught by hand because the text of the exception is checked too, and reaching the line after
    // the look-up counts as a failure.
    try
    {
        InterfaceManager().getInterface<KV::Config::KvIConfigManager>();
        ADD_FAILURE() << "no exception";
    }
    catch (const Orlisk::Lib::Exception::OrliskException& e)
    {
        // The text of typeid names is up to the compiler, so the expected message is built from
        // the same typeid and not written out.
        EXPECT_EQ(e.getDescriptionRef(), std::string("Interface not found: ") + typeid(KV::Config::KvIConfigManager).name());
    }

    // The start-up states and run levels as the log shows them, in order.
    std::vector<std::string> events;
    for (auto line : log.lines())
    {
        // The cast is needed because isspace is undefined for negative values, which a plain char
        // can hold for bytes above 127.
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        // 24 is the length of the searched text including its last blank, so "Current startup
        // state : PostInitDone" yields "PostInitDone".
        if (const auto at = line.find("Current startup state : "); at != std::string::npos)
            events.push_back(line.substr(at + 24));
        else if (const auto level = line.find("Payload: Runlevel:"); level != std::string::npos)
        {
            // 18 is the length of "Payload: Runlevel:". The prefix is put back on, so "Payload:
            // Runlevel:Running" becomes "Runlevel:Running" and can't be taken for a start-up
            // state.
            const std::string name = "Runlevel:" + line.substr(level + 18);
            // A level logged several times in a row counts once; the same level after another
            // event in between would be added again.
            if (events.empty() || events.back() != name)
                events.push_back(name);
        }
    }
    const std::vector<std::string> expected_events{
        "LoggedConfigured", "CommandLineFirstPhase", "ExceptionHandlerRegistered", "Runlevel:Initializing",
        "InterfacesCreated", "MainWindowCreated", "Runlevel:Running", "RunLevel_Running", "CommandLineSecondPhase",
        "PostInitDone", "UpAndRunning", "Runlevel:Shutdown"};
    EXPECT_EQ(events, expected_events);
}

TEST_F(KvComponentsSetupTest, ApplicationStateFollowsTheShuttingDownItemWhileComponentsExist)
{
    createComponents();
    EXPECT_FALSE(KvApplicationState::isShuttingDown());
    // Config item 9 is the one the application state follows. Two things make isShuttingDown true
    // here: this item, or the run level Shutdown.
    auto* item = KV::Config::findConfigItem<9>();
    ASSERT_NE(item, nullptr);
    item->set(true, Orlisk::Typewrapper::ChangeOptions::SendNotification, Orlisk::Typewrapper::ChangeSource::Setter);
    EXPECT_TRUE(KvApplicationState::isShuttingDown());
    // The run level is untouched, so the true result just before came from the item alone.
    EXPECT_EQ(KvApplicationState::getRunLevel(), RunLevel::Initializing);
    item->set(false, Orlisk::Typewrapper::ChangeOptions::SendNotification, Orlisk::Typewrapper::ChangeSource::Setter);
    EXPECT_FALSE(KvApplicationState::isShuttingDown());
    // Another item changes nothing.
    KV::Config::findConfigItem<23>()->set(true, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                                          Orlisk::Typewrapper::ChangeSource::Setter);
    EXPECT_FALSE(KvApplicationState::isShuttingDown());
    KV::Config::findConfigItem<23>()->set(false, Orlisk::Typewrapper::ChangeOptions::None,
                                          Orlisk::Typewrapper::ChangeSource::Setter);
    destroyComponents();
    // Item 9 was set back to false earlier, so this time the result comes from the run level that
    // destroyComponents set.
    EXPECT_TRUE(KvApplicationState::isShuttingDown()) << "run level Shutdown";
    // A second start in the same process listens again.
    createComponents();
    EXPECT_FALSE(KvApplicationState::isShuttingDown());
    // Looked up again instead of using item, which was found before the components were destroyed
    // and created anew.
    KV::Config::findConfigItem<9>()->set(true, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                                         Orlisk::Typewrapper::ChangeSource::Setter);
    EXPECT_TRUE(KvApplicationState::isShuttingDown());
    KV::Config::findConfigItem<9>()->set(false, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                                         Orlisk::Typewrapper::ChangeSource::Setter);
    destroyComponents();
    // The run level belongs to the process. Left at Shutdown, it would make isShuttingDown true
    // for the tests that follow.
    KvApplicationState::setRunLevel(RunLevel::Running);
}
TEST_F(KvComponentsSetupTest, EngineComponentsStartUpToRunningAndShutDownInReverseOrder)
{
    using StateId = StateMachineClient::StateId;
    const std::vector<int> table{1, 2, 3, 19, 13, 17, 18, 5, 6, 9, 11, 10, 7, 8, 12, 4, 16, 14, 15, 20};
    g_component_calls.clear();
    KV::Test::KvLogCapture log;
    KvStartupHandler startup;
    using Proxy = KvStartupHandlerProxy;

    // createComponents with every component observed.
    startup.executeStartupStep([](Proxy& p) { p.setStartupState(StartupState::ExceptionHandlerRegistered); });
    startup.executeStartupStep([](Proxy& p) {
        // Uses the global factory so that destroyComponents, further down, finds and destroys the
        // observed components as it would the plain ones.
        g_components_factory = std::make_unique<KvComponentsFactory>();
        registerObserved(*g_components_factory, KvProductionComponents{});
        g_components_factory->createAll();
        // Comes after createAll, so that all components exist when they are told the level; the
        // presets load their files on this call.
        setRunLevel(RunLevel::Initializing);
        p.setStartupState(StartupState::InterfacesCreated);
    });
    // Stops the test on a missing service, because getInterface throws for an interface that isn't
    // registered.
    for (const auto& service : published)
        ASSERT_TRUE(service.present()) << service.name;

    InterfaceManager registry;
    auto* device_handler = registry.getInterface<KV::Audio::KvIAudioDeviceHandler>();
    auto* device_type = device_handler->getAudioDeviceManager().getCurrentDeviceTypeObject();
    ASSERT_NE(device_type, nullptr);
    // The device type follows from the "Null" that SetUp put into the environment variable, so no
    // audio hardware is needed.
    EXPECT_EQ(device_type->getTypeName(), juce::String(KV::Audio::KvNullAudioIODevice::TypeName));
    EXPECT_FALSE(registry.getInterface<KV::Preset::KvIPresetHandler>()->getPresets(KV::Preset::PresetType::Factory).empty())
        << "the presets are loaded at Initializing";

    // The main component starts the state machine; the project handler, the
    // presets and the audio controller follow it into DiscLayout.
    auto listener = std::make_unique<DiscLayoutListener>();
    auto* machine = registry.getInterface<KV::StateMachine::KvIStateMachine>();
    startup.executeStartupStep([&machine](Proxy& p) {
        // The listener already exists at this point, so it can't miss the first entry into
        // DiscLayout.
        machine->initialise();
        p.setStartupState(StartupState::MainWindowCreated);
    });
    // State entries arrive through the message loop, which this thread has to run itself while it
    // waits. The listener joined after the components, so once it has counted one entry they have
    // handled theirs too.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return listener->m_disc_layout_entries.load() == 1; }));
    EXPECT_EQ(machine->getCurrentState(), StateId::DiscLayout);

    finishStartUp(startup);
    EXPECT_TRUE(startup.isUpAndRunning());
    EXPECT_EQ(KvApplicationState::getRunLevel(), RunLevel::Running);
    EXPECT_FALSE(log.contains("Interface not found")) << "every look-up found a service created before it";

    // Grows in two stages: twenty 'c' entries now, twenty 'd' entries after the shut-down. The
    // last comparison thus covers all forty calls, and a create repeated during shut-down would
    // show up.
    std::vector<std::pair<char, int>> expected;
    for (const int id : table)
        expected.emplace_back('c', id);
    EXPECT_EQ(g_component_calls, expected) << "each component created once, in the table's order";

    // The application's shut-down step: every thread ends, then the
    // components go. No self-test watchdog runs in this build, so it reports
    // itself as the watchdog would.
    auto* synchronizer = registry.getInterface<KvIShutdownSynchronizer>();
    // Has to come before the wait, which counts the watchdog among the tasks it waits for.
    synchronizer->reportAsyncTaskFinished(KvIShutdownSynchronizer::EntitiesToWaitForQuit::Watchdog);
    synchronizer->waitForAsyncTasksToExit();
    EXPECT_TRUE(log.contains("All asychronous tasks finished.")) << "no thread was left running";
    // Goes before the components, while the state machine it listens to still exists.
    listener.reset();
    destroyComponents();

    for (auto it = table.rbegin(); it != table.rend(); ++it)
        expected.emplace_back('d', *it);
    EXPECT_EQ(g_component_calls, expected) << "each component destroyed once, in reverse order";
    for (const auto& service : published)
        EXPECT_FALSE(service.present()) << service.name;
    EXPECT_EQ(g_components_factory, nullptr);
    EXPECT_EQ(KvApplicationState::getRunLevel(), RunLevel::Shutdown);
    // Undoes the Shutdown level for later tests in this process, as the test above does.
    KvApplicationState::setRunLevel(RunLevel::Running);
}
} // namespace
