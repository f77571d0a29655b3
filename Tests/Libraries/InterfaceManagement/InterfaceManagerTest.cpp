/*
 * Exercises the interface registry: lookup by type and by name, double and missing registration,
 * removal, run level order, use from within a callback, the component wrapper and access from two
 * threads. Each InterfaceManager() here is a fresh temporary, yet all of them work on one shared
 * registry, so the fixture empties it before and after each test. The services are mostly locals
 * of the tests, registered by address. Two of them report their run level calls into g_visits,
 * whose order one test compares.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "Infrastructure/Common/KvInterfaceComponent.h"
#include "InterfaceManagement/InterfaceManager.h"

using Orlisk::Lib::Exception::OrliskException;

// A global-namespace interface sorts before every namespaced one ("N...").
class KvITestGlobalService : public Interfaceable, public InterfaceClass<KvITestGlobalService>
{
public:
    virtual int value() const = 0;
};

namespace KV::Test
{
class KvITestNamespacedService : public Interfaceable, public InterfaceClass<KvITestNamespacedService>
{
};

class KvITestSilentService : public Interfaceable, public InterfaceClass<KvITestSilentService>
{
};
} // namespace KV::Test

namespace
{
// Shared by the services of all tests, hence cleared in SetUp().
std::vector<std::string> g_visits;

class GlobalService : public KvITestGlobalService
{
public:
    explicit GlobalService(int v = 1) : m_value(v) {}
    int value() const override { return m_value; }
    void setRunLevel(RunLevel level) override { g_visits.push_back("global:" + std::string(KV::Enum::name(level))); }

private:
    int m_value;
};

class NamespacedService : public KV::Test::KvITestNamespacedService
{
public:
    void setRunLevel(RunLevel level) override
    {
        g_visits.push_back("namespaced:" + std::string(KV::Enum::name(level)));
    }
};

class SilentService : public KV::Test::KvITestSilentService
{
};

class InterfaceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InterfaceManager().clear();
        g_visits.clear();
    }
    // The locals of a test are already gone when this runs, so clear() may only drop the pointers
    // and must not call the services.
    void TearDown() override { InterfaceManager().clear(); }
};

TEST_F(InterfaceManagerTest, KeysAreTheMangledTypeNames)
{
    GlobalService service;
    InterfaceManager().setInterface<KvITestGlobalService>(&service);
    // Under the Itanium C++ ABI, which GCC and clang use, a global class name is mangled as its
    // length and the name; "KvITestGlobalService" has 20 characters.
    EXPECT_TRUE(InterfaceManager().hasInterface("20KvITestGlobalService"));
    EXPECT_TRUE(InterfaceManager().hasInterface(std::string(typeid(KvITestGlobalService).name())));
    EXPECT_EQ(InterfaceManager().getInterface<KvITestGlobalService>(), &service);
    EXPECT_EQ(InterfaceManager().getInterface("20KvITestGlobalService"), static_cast<Interfaceable*>(&service));
}

TEST_F(InterfaceManagerTest, SecondRegistrationThrowsAndKeepsTheFirst)
{
    GlobalService first(1);
    GlobalService second(2);
    InterfaceManager().setInterface<KvITestGlobalService>(&first);
    try
    {
        InterfaceManager().setInterface<KvITestGlobalService>(&second);
        // FAIL() ends the test here, so a missing exception cannot pass unnoticed.
        FAIL() << "no exception";
    }
    catch (const OrliskException& e)
    {
        EXPECT_EQ(e.getDescriptionRef(), "Interface already registered.");
        EXPECT_EQ(e.getLocationRef().m_function, "InterfaceManager::setInterface");
    }
    // The first service was made with 1 and the second with 2, so 1 shows that the entry was not
    // replaced.
    EXPECT_EQ(InterfaceManager().getInterface<KvITestGlobalService>()->value(), 1);
}

TEST_F(InterfaceManagerTest, MissingInterfaceThrowsWithItsName)
{
    EXPECT_FALSE(InterfaceManager().hasInterface<KvITestGlobalService>());
    try
    {
        InterfaceManager().getInterface<KvITestGlobalService>();
        FAIL() << "no exception";
    }
    catch (const OrliskException& e)
    {
        EXPECT_EQ(e.getDescriptionRef(), "Interface not found: 20KvITestGlobalService");
        const std::string text = e.toString();
        // With start position 0, rfind() can match only at the very beginning, which makes this a
        // prefix check. The line number after the file name is left out, so edits to that source
        // do not break the test.
        EXPECT_EQ(text.rfind("Exception. Description: Interface not found: 20KvITestGlobalService, "
                             "LocationInterfaceManager.cpp:",
                             0),
                  0u)
            << text;
        EXPECT_NE(text.find(" --- *InterfaceManager::getInterface()"), std::string::npos) << text;
    }
}

TEST_F(InterfaceManagerTest, RemoveAndClearLeaveTheServicesAlone)
{
    GlobalService global;
    NamespacedService namespaced;
    InterfaceManager().setInterface<KvITestGlobalService>(&global);
    InterfaceManager().setInterface<KV::Test::KvITestNamespacedService>(&namespaced);

    EXPECT_TRUE(InterfaceManager().removeInterface<KvITestGlobalService>());
    // Removing an absent interface is reported by the return value, not by an exception.
    EXPECT_FALSE(InterfaceManager().removeInterface<KvITestGlobalService>());
    EXPECT_FALSE(InterfaceManager().hasInterface<KvITestGlobalService>());

    InterfaceManager().clear();
    EXPECT_FALSE(InterfaceManager().hasInterface<KV::Test::KvITestNamespacedService>());
    EXPECT_THROW(InterfaceManager().getInterface<KV::Test::KvITestNamespacedService>(), OrliskException);
    EXPECT_EQ(global.value(), 1);
}

TEST_F(InterfaceManagerTest, RunLevelGoesInKeyOrderNotRegistrationOrder)
{
    NamespacedService namespaced;
    SilentService silent; // does not replace setRunLevel: ignores it
    GlobalService global;
    InterfaceManager().setInterface<KV::Test::KvITestNamespacedService>(&namespaced);
    InterfaceManager().setInterface<KV::Test::KvITestSilentService>(&silent);
    InterfaceManager().setInterface<KvITestGlobalService>(&global);

    InterfaceManager().setRunLevel(Interfaceable::RunLevel::Initializing);
    InterfaceManager().setRunLevel(Interfaceable::RunLevel::Running);
    // The key "20KvITestGlobalService" begins with a digit, which sorts before the "N" of the
    // namespaced keys, so the global service comes first although registered last. Each level
    // reaches both reporting services before the next setRunLevel() call.
    EXPECT_EQ(g_visits, (std::vector<std::string>{"global:Initializing", "namespaced:Initializing",
                                                  "global:Running", "namespaced:Running"}));
}

TEST_F(InterfaceManagerTest, ServiceMayUseTheRegistryFromItsRunLevelCall)
{
    class Registering : public KvITestGlobalService
    {
    public:
        int value() const override { return 0; }
        void setRunLevel(RunLevel) override
        {
            // Adds an entry while the registry is in the middle of its round of calls; a plain
            // mutex held during that round would deadlock here.
            InterfaceManager().setInterface<KV::Test::KvITestSilentService>(&m_silent);
        }
        SilentService m_silent;
    } service;
    InterfaceManager().setInterface<KvITestGlobalService>(&service);
    InterfaceManager().setRunLevel(Interfaceable::RunLevel::Running);
    EXPECT_TRUE(InterfaceManager().hasInterface<KV::Test::KvITestSilentService>());
}

TEST_F(InterfaceManagerTest, InterfaceComponentRegistersAndDeletesItsService)
{
    using Component = KV::Lifecycle::KvInterfaceComponent<KV::Lifecycle::KvComponentId::ShutdownSynchronizer,
                                                          KV::Test::KvITestNamespacedService, NamespacedService>;
    Component component;
    EXPECT_EQ(component.getComponentId(), KV::Lifecycle::KvComponentId::ShutdownSynchronizer);
    component.create();
    EXPECT_TRUE(InterfaceManager().hasInterface<KV::Test::KvITestNamespacedService>());

    // Uses the same interface type, so its create() meets the key that component already holds.
    Component duplicate;
    try
    {
        duplicate.create();
        FAIL() << "no exception";
    }
    catch (const OrliskException& e)
    {
        EXPECT_EQ(e.getDescriptionRef(), "Interface already registered.");
    }

    component.destroy();
    EXPECT_FALSE(InterfaceManager().hasInterface<KV::Test::KvITestNamespacedService>());
}
TEST_F(InterfaceManagerTest, LookupsStaySafeWhileAnotherThreadRegisters)
{
    GlobalService global;
    NamespacedService namespaced;
    InterfaceManager().setInterface<KvITestGlobalService>(&global);
    std::atomic<bool> stop{false};
    auto reader = std::async(std::launch::async, [&] {
        int found = 0;
        while (!stop.load())
        {
            // This interface stays registered for the whole loop, so the lookup must not throw,
            // whatever the other thread does to the namespaced one.
            found += InterfaceManager().getInterface<KvITestGlobalService>()->value();
            InterfaceManager().hasInterface<KV::Test::KvITestNamespacedService>();
        }
        return found;
    });
    for (int i = 0; i < 2000; ++i)
    {
        InterfaceManager().setInterface<KV::Test::KvITestNamespacedService>(&namespaced);
        // Frees the key for the next round, where setInterface() would otherwise throw.
        InterfaceManager().removeInterface<KV::Test::KvITestNamespacedService>();
    }
    stop = true;
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // get() rethrows an exception from the reader. The count may be 0 if stop was set before its
    // first lookup, so the check allows that.
    EXPECT_GE(reader.get(), 0);
}
} // namespace
