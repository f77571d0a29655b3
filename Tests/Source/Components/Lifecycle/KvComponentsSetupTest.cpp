#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "Components/Lifecycle/KvComponentsSetup.h"
#include "Components/Lifecycle/KvStartupHandler.h"
#include "Components/Lifecycle/RunlevelHandler/KvRunlevelClient.h"
#include "Components/ProjectData/Typewrapper/KvIProjectDataChangeNotificationDispatcher.h"
#include "Components/TextTranslationHandler/KvITextTranslationHandler.h"
#include "Exceptions/OrliskException.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ConfigManagement/KvIConfigItemChangeNotificationDispatcher.h"
#include "Infrastructure/ConfigManagement/KvIConfigManager.h"
#include "Infrastructure/Messaging/KvIMessaging.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageHandlerInterfaceBase.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadRunLevel.h"
#include "Infrastructure/Shutdown/KvIShutdownSynchronizer.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/StateMachine/KvIStateMachineClientRegistration.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "Infrastructure/ThreadPool/KvIThreadPoolMessageThread.h"
#include "Main/KvApplicationState.h"
#include "Source/Infrastructure/Logging/KvLogCapture.h"
#include "Support/KvTestSupport.h"

namespace
{
using namespace KV::Lifecycle;
using RunLevel = Interfaceable::RunLevel;
using KV::Main::KvApplicationState;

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
    ~RecordingReceiver() override { stopListening(); }
    void handleMessageRunLevelChanged(KvMessageRunLevelChanged& message)
    {
        note("message:" + levelName(message.getPayload().getRunLevel()));
    }
};

class RecordingClient : public KvRunlevelClient<RecordingClient>
{
public:
    void runLevelChanged(RunLevel level) override { note("client:" + levelName(level)); }
};

// Lookup of every interface the components publish (the services still
// held by placeholders publish none yet).
struct Published
{
    const char* name;
    bool (*present)();
};
template <class T>
bool has()
{
    return InterfaceManager().hasInterface<T>();
}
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
    {"shutdown synchronizer", &has<KV::Lifecycle::KvIShutdownSynchronizer>},
};

TEST(KvComponentsSetupTest, ProductionComponentsAreRegisteredInDependencyOrder)
{
    KvComponentsFactory factory;
    registerProductionComponents(factory);
    const std::vector<int> table{1, 2, 3, 19, 13, 17, 18, 5, 6, 9, 11, 10, 7, 8, 12, 4, 16, 14, 15, 20};
    std::vector<int> order;
    for (const auto id : factory.getComponentOrder())
        order.push_back(static_cast<int>(id));
    EXPECT_EQ(order, table);
}

TEST(KvComponentsSetupTest, StartUpAndShutDownReachEveryListenerInOrderAndEmptyTheRegistry)
{
    std::vector<std::string> record;
    g_record = &record;
    KV::Test::KvLogCapture log;
    KvStartupHandler startup;
    RecordingClient client;

    using Proxy = KvStartupHandlerProxy;
    startup.executeStartupStep([](Proxy& p) { p.setStartupState(StartupState::LoggedConfigured); });
    startup.executeStartupStep([](Proxy& p) { p.setStartupState(StartupState::CommandLineFirstPhase); });
    startup.executeStartupStep([](Proxy& p) { p.setStartupState(StartupState::ExceptionHandlerRegistered); });
    startup.executeStartupStep([](Proxy& p) {
        createComponents();
        p.setStartupState(StartupState::InterfacesCreated);
    });
    for (const auto& service : published)
        EXPECT_TRUE(service.present()) << service.name;
    EXPECT_EQ(KvApplicationState::getRunLevel(), RunLevel::Initializing);

    RecordingService service;
    InterfaceManager().setInterface<KvITestRunLevelService>(&service);
    auto receiver = std::make_unique<RecordingReceiver>();
    startup.executeStartupStep([](Proxy& p) { p.setStartupState(StartupState::MainWindowCreated); });
    startup.executeStartupStep([](Proxy& p) {
        setRunLevel(RunLevel::Running);
        p.setStartupState(StartupState::RunLevel_Running);
    });
    startup.executeStartupStep([](Proxy& p) {
        p.setStartupState(StartupState::CommandLineSecondPhase);
        p.setStartupState(StartupState::PostInitDone);
    });
    startup.setUpAndRunning();
    EXPECT_TRUE(startup.isUpAndRunning());

    receiver.reset();
    destroyComponents();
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
    try
    {
        InterfaceManager().getInterface<KV::Config::KvIConfigManager>();
        ADD_FAILURE() << "no exception";
    }
    catch (const Orlisk::Lib::Exception::OrliskException& e)
    {
        EXPECT_EQ(e.getDescriptionRef(), std::string("Interface not found: ") + typeid(KV::Config::KvIConfigManager).name());
    }

    // The start-up states and run levels as the log shows them, in order.
    std::vector<std::string> events;
    for (auto line : log.lines())
    {
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        if (const auto at = line.find("Current startup state : "); at != std::string::npos)
            events.push_back(line.substr(at + 24));
        else if (const auto level = line.find("Payload: Runlevel:"); level != std::string::npos)
        {
            const std::string name = "Runlevel:" + line.substr(level + 18);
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

TEST(KvComponentsSetupTest, ApplicationStateFollowsTheShuttingDownItemWhileComponentsExist)
{
    createComponents();
    EXPECT_FALSE(KvApplicationState::isShuttingDown());
    auto* item = KV::Config::findConfigItem<9>();
    ASSERT_NE(item, nullptr);
    item->set(true, Orlisk::Typewrapper::ChangeOptions::SendNotification, Orlisk::Typewrapper::ChangeSource::Setter);
    EXPECT_TRUE(KvApplicationState::isShuttingDown());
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
    EXPECT_TRUE(KvApplicationState::isShuttingDown()) << "run level Shutdown";
    // A second start in the same process listens again.
    createComponents();
    EXPECT_FALSE(KvApplicationState::isShuttingDown());
    KV::Config::findConfigItem<9>()->set(true, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                                         Orlisk::Typewrapper::ChangeSource::Setter);
    EXPECT_TRUE(KvApplicationState::isShuttingDown());
    KV::Config::findConfigItem<9>()->set(false, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                                         Orlisk::Typewrapper::ChangeSource::Setter);
    destroyComponents();
    KvApplicationState::setRunLevel(RunLevel::Running);
}
} // namespace
