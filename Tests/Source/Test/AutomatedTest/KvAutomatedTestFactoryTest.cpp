/*
 * Checks that the factory component hands out one shared helper and one shared executor, and
 * follows their ownership through use_count to show that a holder keeps them usable after the
 * component is destroyed.
 */
#include "Components/Lifecycle/KvComponent_AutomatedTestFactory.h"
#include "Infrastructure/StateMachine/KvComponent_StateMachine.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Source/Test/KvSelfTestSupport.h"
#include "Test/AutomatedTest/KvAutomatedTestCaseExecutor.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"

#include <gtest/gtest.h>

using KV::Test::AutomatedTest::KvIAutomatedTestFactory;

TEST(KvAutomatedTestFactory, HandsOutTheSameHelperAndExecutorWhichOutliveIt)
{
    KV::Test::KvMessagingTestEnvironment messaging;
    KV::Test::KvPublishedTestManager manager;
    KV::Lifecycle::KvComponent_StateMachine machine;
    machine.create();
    KV::Lifecycle::KvComponent_AutomatedTestFactory component;
    EXPECT_EQ(component.getComponentId(), KV::Lifecycle::KvComponentId::AutomatedTestFactory);
    component.create();

    auto* factory = InterfaceManager().getInterface<KvIAutomatedTestFactory>();
    auto first = factory->getTestCaseExecutor();
    // Later counts are compared with this reading, so the test does not depend on how many owners
    // there are inside the component.
    const long held = first.use_count();
    auto second = factory->getTestCaseExecutor();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.use_count(), held + 1);
    auto helper = factory->getTestHelper();
    EXPECT_EQ(helper, factory->getTestHelper());
    EXPECT_EQ(helper->getTestManager(), &manager.get());

    // A holder keeps both working after the factory has gone.
    component.destroy();
    // Only first and second are left; the component has dropped its share.
    EXPECT_EQ(first.use_count(), 2);
    EXPECT_EQ(helper.use_count(), 1);
    helper->StateEntry(StateMachineClient::StateId::DiscLayout, nullptr);
    EXPECT_TRUE(helper->waitUntilIdle(10));
    // The helper is released while the state machine still exists.
    helper.reset();
    machine.destroy();
}
