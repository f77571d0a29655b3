#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "Main/KvWindowManagerAtoms.h"

#include <dlfcn.h>
#include <link.h>

#include <string>

namespace
{
// Mesa unloads its GL driver when the display closes; kept mapped, the few
// records it never frees can be named in the leak report (and let through by
// the UI tests' suppressions) instead of standing there as an unknown module.
void keepGLDriverMapped()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*)
        {
            const std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (path.find("_dri.so") != std::string::npos)
                dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
} // namespace

// The test program's main thread is JUCE's message thread, so tests that
// need the message loop pump it with KV::Test::pumpMessageLoopUntil.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    KV::Main::prepareWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce_initialiser;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    const int result = RUN_ALL_TESTS();
    keepGLDriverMapped();
    return result;
}
