#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "Support/KvTestSupport.h"

// The test program runs the JUCE message loop on its main thread.
TEST(TestHarness, PumpsAsyncCallsOnTheMessageThread)
{
    bool delivered = false;
    juce::MessageManager::callAsync([&delivered] {
        delivered = juce::MessageManager::getInstance()->isThisTheMessageThread();
    });
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return delivered; }));
}
