#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Main/MainComponent/MainComponent.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvCommandsAtRest.h"
#include "Support/UI/KvUITest.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/AutomatedTest/KvITestManager.h"
#include "Test/TestData/KvTestDataCatalogue.h"
#include "Test/TestData/KvTestDataGenerator.h"
#include "Test/TestData/KvTestingPaths.h"
#include "Test/Utilities/KvTestVerify.h"

namespace KV::Test
{
// The running application in this process, as a self-test run finds it: the
// real components and main component, a test run marked active, failed
// checks raising the test-failure error, and a test-data folder of its own
// holding the files of the sets the test asks for. Test-case methods run on a
// self-test thread of their own while the message loop runs here.
class KvSelfTestInProcess : public KvUITest
{
protected:
    KvSelfTestInProcess()
    {
        m_saved_fail_action = KV::Test::Util::KvTestVerify::m_fail_action;
        KV::Test::Util::KvTestVerify::m_fail_action = 1;
        KV::Test::Util::KvTestingPaths::setNextCloudRoot(m_cloud.getFullPathName().toStdString());
        testManager()->setShowProgressBar(false);
        testManager()->setTestRunning(true);
    }

    ~KvSelfTestInProcess() override
    {
        testManager()->setTestRunning(false);
        KV::Test::AutomatedTest::KvAutomatedTestHelper::setStopTests(false);
        KV::Test::Util::KvTestingPaths::setNextCloudRoot("");
        KV::Test::Util::KvTestVerify::m_fail_action = m_saved_fail_action;
    }

    static KV::Test::KvITestManager* testManager()
    {
        return InterfaceManager().getInterface<KV::Test::KvITestManager>();
    }

    // Writes the files of the set (ci lengths) below this test's folder.
    bool generateSet(const KV::Test::Util::KvTestingDataFiles& set)
    {
        for (const auto& file : KV::Test::Util::KvTestDataCatalogue::audioFiles())
        {
            if (file.set != &set)
                continue;
            const std::string error = KV::Test::Util::KvTestDataGenerator::generateFile(
                m_cloud, file, KV::Test::Util::KvTestDataCatalogue::Profile::Ci);
            if (!error.empty())
            {
                ADD_FAILURE() << error;
                return false;
            }
        }
        return true;
    }

    // Runs the work on a self-test thread while the message loop runs here.
    // Returns the error code of a KvError the work raised (0: none). Past
    // the time-out the run is asked to stop, which ends every wait of the
    // self-test; a run that still does not end stops the test program.
    int runOnSelfTestThread(const std::function<void()>& work,
                            std::chrono::milliseconds timeout = std::chrono::minutes(4))
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        int code = 0;
        std::string other_failure;
        std::thread thread([&, done] {
            try
            {
                work();
            }
            catch (const KV::ErrorHandling::KvError& error)
            {
                code = error.getErrorCode();
            }
            catch (const std::exception& error)
            {
                other_failure = error.what();
            }
            catch (...)
            {
                other_failure = "unknown exception";
            }
            done->store(true);
        });
        if (!pumpMessageLoopUntil([done] { return done->load(); }, timeout))
        {
            ADD_FAILURE() << "the self-test run did not end in time; stopping it";
            KV::Test::AutomatedTest::KvAutomatedTestHelper::setStopTests(true);
            if (!pumpMessageLoopUntil([done] { return done->load(); }, std::chrono::seconds(30)))
            {
                std::fputs("KvSelfTestInProcess: the self-test run is hung.\n", stderr);
                std::abort();
            }
        }
        thread.join();
        EXPECT_TRUE(other_failure.empty()) << other_failure;
        return code;
    }

    juce::File m_cloud = m_components.home().getChildFile("TestData");
    KV::Main::MainComponent m_main;
    KvCommandsAtRest m_at_rest{m_main};

private:
    int m_saved_fail_action = 1;
};
} // namespace KV::Test
