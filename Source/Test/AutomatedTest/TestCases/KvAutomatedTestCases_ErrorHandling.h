#pragma once

#include "Test/AutomatedTest/TestCases/KvAutomatedTestCasesBase.h"

#include <functional>

namespace KV::Test::Util
{
class KvTestingDataFiles;
}

namespace KV::Test::AutomatedTest
{
// Walks the error path of every check that six operations reach (new, load
// and save project, add files, add a side, generate the groove): each
// operation is repeated with every check location failing once (see
// KvAutomatedErrorTester). Checks no result itself: every repetition must
// return, and the application must come back to DiscLayout afterwards.
class KvAutomatedTestCases_ErrorHandling : public KvAutomatedTestCasesBase
{
public:
    KvAutomatedTestCases_ErrorHandling();
    ~KvAutomatedTestCases_ErrorHandling() override;

    // For each data set the seven tests; errors reach the mock without
    // failing the run, and the application does not shut down on them.
    void run(std::shared_ptr<KvTestExecutionParameters> parameters) override;

    // The tests work on the 48 kHz / 24-bit WAV set whatever set they get.
    void testNewProject(KV::Test::Util::KvTestingDataFiles data);
    void testLoadProject(KV::Test::Util::KvTestingDataFiles data);
    void testSaveProject(KV::Test::Util::KvTestingDataFiles data);
    void testAddFiles(KV::Test::Util::KvTestingDataFiles data);
    void testAddSide(KV::Test::Util::KvTestingDataFiles data);
    void testGenerateGroove(KV::Test::Util::KvTestingDataFiles data);
    void testPresets(KV::Test::Util::KvTestingDataFiles data);

private:
    // Repeats the operation under the error tester, then waits (verified)
    // until the application is back in DiscLayout.
    void walkErrorPaths(const std::function<void()>& operation);
};
} // namespace KV::Test::AutomatedTest
