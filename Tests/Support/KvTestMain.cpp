#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "Main/KvFrameworkThreadsEnd.h"
#include "Main/KvLibraryKeeper.h"
#include "Main/KvWebProcessChild.h"
#include "Main/KvWindowManagerAtoms.h"
#include "Source/Infrastructure/Common/KvTemporaryHome.h"
#include "Support/KvFailedChecks.h"

#include <easylogging++.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace
{
constexpr const char* program_home_variable = "KV_TEST_PROGRAM_HOME";
} // namespace

// The test program's main thread is JUCE's message thread, so tests that
// need the message loop pump it with KV::Test::pumpMessageLoopUntil.
int main(int argc, char** argv)
{
    // A web view's process is this program run anew (KvWebProcessLaunch.h).
    if (KV::Main::KvWebProcessChild::isWebProcess(argc, argv))
    {
        KV::Main::KvWebProcessChild::prepare(argc, argv);
        return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    // One short line format for every level: easylogging++'s default debug
    // and trace lines add the user, host, function and source line, which
    // are always the logger's own.
    el::Configurations lines;
    lines.setToDefault();
    lines.setGlobally(el::ConfigurationType::Format, "%datetime %level %msg");
    el::Loggers::reconfigureAllLoggers(lines);

    // The program's tests read and write no user's home: the working folder,
    // settings and instance lock of a Kelvane the user runs are there. The
    // copies of the program that a test starts (death tests, reruns) share
    // the fresh home of the first.
    std::optional<KV::Test::KvTemporaryHome> home;
    if (std::getenv(program_home_variable) == nullptr)
    {
        home.emplace();
        ::setenv(program_home_variable, home->home().getFullPathName().toRawUTF8(), 1);
    }

    KV::Test::installFailedCheckCounting();
    KV::Main::prepareWindowManagerAtoms();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce_initialiser;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        result = RUN_ALL_TESTS();
        KV::Main::keepLibrariesMapped();
    }
    for (const auto& name : KV::Main::waitForFrameworkThreadsToEnd())
        std::fprintf(stderr, "thread still running after the framework's shutdown: %s\n", name.c_str());
    // Checks that failed after the last test ended fail the program.
    if (const auto failed = KV::Test::takeUnexpectedFailedChecks(); !failed.empty())
    {
        std::fprintf(stderr, "Internal checks failed after the last test:\n%s", failed.c_str());
        result = 1;
    }
    return result;
}
