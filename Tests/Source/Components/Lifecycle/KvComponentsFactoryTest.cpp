/*
 * Fills a KvComponentsFactory with fake components and checks the calls it makes and the checks it
 * fails. The factory builds the components from their types, so a test holds no instance; the
 * fakes append to one global vector instead, which is emptied before a test and before a table
 * case. Components are registered first, then created or destroyed together or by id. A failed
 * check is reported and the call goes on, so a test announces the failures it expects in a scope
 * around the call and afterwards compares what the recorder saw.
 */
#include <gtest/gtest.h>

#include <list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Components/Lifecycle/KvComponentsFactory.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvFailedChecks.h"

namespace
{
using KV::Lifecycle::KvComponentBase;
using KV::Lifecycle::KvComponentId;
using KV::Lifecycle::KvComponentsFactory;

std::vector<std::pair<char, int>> g_calls;

// Notes each create ('c') and destroy ('d') with its id.
template <int Id>
class Recording : public KvComponentBase
{
public:
    void create() override { g_calls.emplace_back('c', Id); }
    void destroy() override { g_calls.emplace_back('d', Id); }
    KvComponentId getComponentId() const override { return static_cast<KvComponentId>(Id); }
};

// Throws before anything is noted, so a failed create leaves no 'c' entry; the id and destroy come
// from Recording.
template <int Id>
class ThrowingOnCreate : public Recording<Id>
{
public:
    void create() override { throw std::runtime_error("create failed"); }
};

// The comma fold registers from left to right, and the + 1 turns the sequence 0..19 into the ids
// 1..20.
template <int... Ids>
void registerAll(KvComponentsFactory& factory, std::integer_sequence<int, Ids...>)
{
    (factory.registerComponent<Recording<Ids + 1>>(), ...);
}

// Ids 1..20, the production count.
void registerTwenty(KvComponentsFactory& factory)
{
    registerAll(factory, std::make_integer_sequence<int, 20>{});
}

// Must match the text of the factory's check, since failures are counted by it.
// num_component_items cancels out and leaves PRODUCTION_ITEMS_END - 1; twenty components satisfy
// it, so the end marker is 21.
constexpr const char* count_check = "m_components.size() == num_component_items - ((num_component_items - "
                                    "static_cast<int>(KvComponentId::PRODUCTION_ITEMS_END)) + 1)";

class KvComponentsFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override { g_calls.clear(); }
};

// The ids are registered as 19, 1, 4 so that an order sorted by id, 1, 4, 19, would fail the test.
TEST_F(KvComponentsFactoryTest, CreatesInRegistrationOrderAndDestroysInReverse)
{
    KvComponentsFactory factory;
    factory.registerComponent<Recording<19>>();
    factory.registerComponent<Recording<1>>();
    factory.registerComponent<Recording<4>>();
    KV::Test::KvFailedCheckRecorder checks;
    {
        const KV::Test::KvExpectedFailedChecks expected(count_check);
        factory.createAll();
    }
    factory.destroyAll();
    const std::vector<std::pair<char, int>> expected{{'c', 19}, {'c', 1}, {'c', 4}, {'d', 4}, {'d', 1}, {'d', 19}};
    EXPECT_EQ(g_calls, expected);
    EXPECT_EQ(checks.count(count_check), 3) << "fewer than twenty registered: checked on every create";
}

TEST_F(KvComponentsFactoryTest, OneCallChecksTable)
{
    struct Case
    {
        const char* name;
        std::function<void(KvComponentsFactory&)> act;
        std::vector<std::pair<char, int>> calls;
        std::vector<std::string> checks;
    };
    // The checks are compared as an ordered list: Unknown first fails the test for Unknown and
    // then the look-up, and reaches no component.
    const std::vector<Case> cases{
        {"twenty registered: no check", [](KvComponentsFactory& f) { f.create(KvComponentId::Style); },
         {{'c', 4}}, {}},
        {"Unknown", [](KvComponentsFactory& f) { f.create(KvComponentId::Unknown); }, {},
         {"component_id != KvComponentId::Unknown", "found && \"KvComponentId not in map.\""}},
        {"created twice: second call still creates",
         [](KvComponentsFactory& f) {
             f.create(KvComponentId::Dialogs);
             f.create(KvComponentId::Dialogs);
         },
         {{'c', 20}, {'c', 20}}, {"m_created_called[component_id] == false"}},
        {"destroyed twice",
         [](KvComponentsFactory& f) {
             f.destroy(KvComponentId::Messaging);
             f.destroy(KvComponentId::Messaging);
         },
         {{'d', 18}, {'d', 18}}, {"m_destroy_called[component_id] == false"}},
        {"destroy without create: no check", [](KvComponentsFactory& f) { f.destroy(KvComponentId::ThreadPool); },
         {{'d', 17}}, {}},
        {"end marker is not registered", [](KvComponentsFactory& f) { f.destroy(KvComponentId::PRODUCTION_ITEMS_END); },
         {}, {"found && \"KvComponentId not in map.\""}},
    };
    for (const auto& c : cases)
    {
        // SetUp runs once for the whole table, so the calls of the previous case have to be
        // removed here.
        g_calls.clear();
        KvComponentsFactory factory;
        registerTwenty(factory);
        KV::Test::KvFailedCheckRecorder checks;
        {
            // A list builds its elements in place and doesn't move them as it grows; the
            // expectations last until the block closes, after act has run.
            std::list<KV::Test::KvExpectedFailedChecks> expected;
            for (const auto& check : c.checks)
                expected.emplace_back(check);
            c.act(factory);
        }
        EXPECT_EQ(g_calls, c.calls) << c.name;
        EXPECT_EQ(checks.expressions(), c.checks) << c.name;
    }
}

TEST_F(KvComponentsFactoryTest, DuplicateIdKeepsTheFirstComponentAndIsVisitedTwice)
{
    KvComponentsFactory factory;
    factory.registerComponent<Recording<1>>();
    factory.registerComponent<Recording<2>>();
    // If this one replaced the first component with id 1, createAll would throw. The order still
    // gains a third entry, so id 1 is visited again with its created flag already set, which fails
    // that check once.
    factory.registerComponent<ThrowingOnCreate<1>>();
    EXPECT_EQ(factory.getComponentOrder(),
              (std::vector<KvComponentId>{KvComponentId::MessageHandler, KvComponentId::ErrorHandler,
                                          KvComponentId::MessageHandler}));
    KV::Test::KvFailedCheckRecorder checks;
    {
        const KV::Test::KvExpectedFailedChecks too_few(count_check);
        const KV::Test::KvExpectedFailedChecks created_twice("m_created_called[component_id] == false");
        factory.createAll();
    }
    EXPECT_EQ(g_calls, (std::vector<std::pair<char, int>>{{'c', 1}, {'c', 2}, {'c', 1}}))
        << "the throwing duplicate was released; the first component is called again";
    EXPECT_EQ(checks.count("m_created_called[component_id] == false"), 1);
}

TEST_F(KvComponentsFactoryTest, ExceptionOfAComponentStopsTheRestAndLeavesItsFlag)
{
    KvComponentsFactory factory;
    factory.registerComponent<Recording<1>>();
    factory.registerComponent<ThrowingOnCreate<2>>();
    factory.registerComponent<Recording<3>>();
    KV::Test::KvFailedCheckRecorder checks;
    // Stays in force to the end of the test, because the single create further down meets the same
    // count check with three components registered.
    const KV::Test::KvExpectedFailedChecks too_few(count_check);
    EXPECT_THROW(factory.createAll(), std::runtime_error);
    EXPECT_EQ(g_calls, (std::vector<std::pair<char, int>>{{'c', 1}}));
    EXPECT_THROW(factory.create(KvComponentId::ErrorHandler), std::runtime_error);
    // The flag is set only after a component's create has returned, so a create that threw can be
    // tried again without failing the check.
    EXPECT_EQ(checks.count("m_created_called[component_id] == false"), 0) << "the failed create left its flag false";
}
} // namespace
