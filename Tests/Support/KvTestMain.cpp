#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "Main/KvWindowManagerAtoms.h"

#include <string_view>

namespace juce
{
int juce_gtkWebkitMain(int argc, const char* argv[]);
}

// The test program's main thread is JUCE's message thread, so tests that
// need the message loop pump it with KV::Test::pumpMessageLoopUntil.
int main(int argc, char** argv)
{
    // A web view started by a test runs this program again as its web process.
    if (argc >= 2 && std::string_view(argv[1]) == "--juce-gtkwebkitfork-child")
        return juce::juce_gtkWebkitMain(argc, const_cast<const char**>(argv));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    KV::Main::prepareWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce_initialiser;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    return RUN_ALL_TESTS();
}
