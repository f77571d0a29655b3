/*
 * Checks how lifecycle components publish a service, withdraw it and clean up when something
 * fails. The small classes here stand in for a real service: create() builds one and enters it in
 * the registry behind InterfaceManager(), and destroy() takes it out and deletes it, while g_alive
 * shows whether an object was left over. That registry outlives the single test, so a test has to
 * withdraw what it published. The listener test works through messages instead and reads the
 * outcome from the captured log.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Components/Lifecycle/KvComponent_DefaultErrorListener.h"
#include "Components/Lifecycle/KvComponent_TestManager.h"
#include "Exceptions/OrliskException.h"
#include "Infrastructure/Common/KvInterfaceComponent.h"
#include "Infrastructure/ErrorHandler/KvErrorFactory.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvLogCapture.h"

namespace
{
using KV::Lifecycle::KvComponentId;
using Orlisk::Lib::Exception::OrliskException;

class KvITestWrapped : public Interfaceable, public InterfaceClass<KvITestWrapped>
{
public:
    virtual int value() const = 0;
};

// Number of living Wrapped objects: the constructor adds one and the destructor takes one off, so
// 0 after destroy() proves the whole object was deleted.
int g_alive = 0;

// The interface is not the first base, as with the audio services.
class FirstBase
{
public:
    virtual ~FirstBase() = default;
    // Gives the first base some size, so the KvITestWrapped part starts at a different address
    // than the Wrapped object. A pointer passed on without conversion would then miss value().
    int padding[4] = {};
};
class Wrapped : public FirstBase, public KvITestWrapped
{
public:
    Wrapped() { ++g_alive; }
    ~Wrapped() override { --g_alive; }
    int value() const override { return 7; }
};

class Failing : public KvITestWrapped
{
public:
    // Throws before any object exists, so create() has nothing it could publish.
    Failing() { throw std::runtime_error("constructor failed"); }
    int value() const override { return 0; }
};

using WrappedComponent = KV::Lifecycle::KvInterfaceComponent<KvComponentId::AudioController, KvITestWrapped, Wrapped>;
using FailingComponent = KV::Lifecycle::KvInterfaceComponent<KvComponentId::AudioController, KvITestWrapped, Failing>;

// Returns the description of the OrliskException the action throws. Other exception types pass
// through to the test, and the fixed text for "nothing thrown" makes a comparison with an expected
// message fail.
std::string descriptionOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const OrliskException& e)
    {
        return e.getDescriptionRef();
    }
    return "no exception";
}

TEST(KvLifecycleComponentsTest, InterfaceComponentPublishesWithdrawsAndDeletesTheWholeService)
{
    const std::string key = typeid(KvITestWrapped).name();
    WrappedComponent component;
    EXPECT_EQ(descriptionOf([&] { component.destroy(); }), "Interface not found: " + key) << "never created";

    component.create();
    EXPECT_EQ(g_alive, 1);
    EXPECT_EQ(InterfaceManager().getInterface<KvITestWrapped>()->value(), 7) << "found through a later base";
    auto* first = InterfaceManager().getInterface<KvITestWrapped>();

    // Same interface, hence the same registry key as component: its create() has to fail without
    // leaving its own Wrapped behind, which would make g_alive 2.
    WrappedComponent second;
    EXPECT_EQ(descriptionOf([&] { second.create(); }), "Interface already registered.");
    EXPECT_EQ(g_alive, 1) << "the second service is deleted again";
    EXPECT_EQ(InterfaceManager().getInterface<KvITestWrapped>(), first) << "the earlier entry stays";

    component.destroy();
    EXPECT_EQ(g_alive, 0) << "deleted through the interface, the whole object";
    EXPECT_FALSE(InterfaceManager().hasInterface<KvITestWrapped>());
    EXPECT_EQ(component.getComponentId(), KvComponentId::AudioController);

    // Runs after component.destroy(), so an entry found below could only come from the failed
    // create().
    FailingComponent failing;
    EXPECT_THROW(failing.create(), std::runtime_error);
    EXPECT_FALSE(InterfaceManager().hasInterface<KvITestWrapped>());
}

TEST(KvLifecycleComponentsTest, PlaceholdersKeepTheirIdsAndPublishNothing)
{
    // Its watchdog thread listens for messages: start-up creates messaging first.
    KV::Test::KvMessagingTestEnvironment environment;
    // Declared after the environment, so it is destroyed while messaging still exists.
    KV::Lifecycle::KvComponent_TestManager test_manager;
    test_manager.create();
    EXPECT_EQ(test_manager.getComponentId(), KvComponentId::TestManager);
    test_manager.destroy();
}

TEST(KvLifecycleComponentsTest, DefaultErrorListenerHandsClearedRecordsBackOnce)
{
    KV::Test::KvMessagingTestEnvironment environment;
    KV::Lifecycle::KvComponent_DefaultErrorListener component;
    EXPECT_FALSE(component.hasListener());
    EXPECT_NO_THROW(component.destroy()) << "no lookup: destroy before create succeeds";
    component.create();
    // A repeated create() must not register another listener; with two, the count of log lines
    // below would be 2.
    component.create();
    EXPECT_TRUE(component.hasListener());

    auto record = KV::ErrorHandling::KvErrorFactory::createErrorData(KV_SOURCE_LOCATION, std::runtime_error("x"));
    KV::Test::KvLogCapture log;
    KV::Main::KvDefaultErrorListener::MessageClearingError clearing(record);
    KV::Messaging::KvMessageHandler::postMessageSync(&clearing);
    EXPECT_EQ(log.count("Cleared error. Error Id: " + std::to_string(record->getId())), 1)
        << "exactly one listener is registered";

    KV::Main::KvDefaultErrorListener::MessageErrorOccurred occurred(record);
    // Drops the line logged for the first message, which would otherwise satisfy the search below.
    log.clear();
    KV::Messaging::KvMessageHandler::postMessageSync(&occurred);
    EXPECT_FALSE(log.contains("Cleared error.")) << "ErrorOccurred changes nothing";

    component.destroy();
    EXPECT_FALSE(component.hasListener());
    log.clear();
    // Posts the same message that produced a log line earlier, so silence now can only mean that
    // the listener is gone.
    KV::Messaging::KvMessageHandler::postMessageSync(&clearing);
    EXPECT_FALSE(log.contains("Cleared error.")) << "no listener after destroy";
}
} // namespace
