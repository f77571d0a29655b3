#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <chrono>
#include <functional>
#include <memory>

#include "Support/KvTestSupport.h"
#include "UserInterface/Common/KvBusyProjectRetry.h"
#include "UserInterface/Common/KvDelayedCall.h"

namespace
{
using KV::UI::KvBusyProjectRetry;
using KV::UI::KvDelayedCall;

// Asks its object for a call that holds a token; the token's weak reference
// tells whether anything still holds the call.
struct DelayedCallCase
{
    const char* name;
    std::function<std::shared_ptr<void>(std::function<void()> call)> make_owner_and_ask;
};

const DelayedCallCase delayed_call_cases[] = {
    {"delayed call",
     [](std::function<void()> call)
     {
         auto owner = std::make_shared<KvDelayedCall>();
         owner->callAfter(50, std::move(call));
         return std::shared_ptr<void>(owner);
     }},
    {"busy project retry",
     [](std::function<void()> call)
     {
         auto owner = std::make_shared<KvBusyProjectRetry>(50);
         owner->retryLater(KV_SOURCE_LOCATION, std::move(call));
         return std::shared_ptr<void>(owner);
     }},
};

TEST(KvDelayedCallTest, TheCallRunsOnceAfterItsDelay)
{
    for (const auto& c : delayed_call_cases)
    {
        SCOPED_TRACE(c.name);
        int calls = 0;
        auto owner = c.make_owner_and_ask([&calls] { ++calls; });
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&calls] { return calls == 1; }));
        KV::Test::pumpMessageLoopFor(std::chrono::milliseconds(150));
        EXPECT_EQ(calls, 1);
    }
}

// The owner goes before the call is due: the call is dropped at once with
// what it holds (nothing is left for the exit to find), and never runs.
TEST(KvDelayedCallTest, AnOwnerGoneBeforeTheDelayDropsTheCallAndWhatItHolds)
{
    for (const auto& c : delayed_call_cases)
    {
        SCOPED_TRACE(c.name);
        auto token = std::make_shared<int>(0);
        const std::weak_ptr<int> held = token;
        bool ran = false;
        auto owner = c.make_owner_and_ask([token = std::move(token), &ran] { ran = true; });
        owner.reset();
        EXPECT_TRUE(held.expired()) << "the call outlived its owner";
        KV::Test::pumpMessageLoopFor(std::chrono::milliseconds(150));
        EXPECT_FALSE(ran);
    }
}

// A call may destroy its owner; a call may ask for the next one.
TEST(KvDelayedCallTest, TheCallMayEndItsOwnerOrAskAgain)
{
    auto owner = std::make_unique<KvDelayedCall>();
    owner->callAfter(10, [&owner] { owner.reset(); });
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&owner] { return owner == nullptr; }));

    KvBusyProjectRetry retry(10);
    int reads = 0;
    std::function<void()> read = [&] {
        if (++reads < 3)
            retry.retryLater(KV_SOURCE_LOCATION, read);
    };
    retry.retryLater(KV_SOURCE_LOCATION, read);
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&reads] { return reads == 3; }));
}
} // namespace
