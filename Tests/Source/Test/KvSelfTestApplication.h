#pragma once

#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Main/MainComponent/MainComponent.h"
#include "Source/Test/KvSelfTestSupport.h"
#include "Source/UserInterface/Sections/Tracks/KvTracksTestSupport.h"
#include "Support/KvBoundedThread.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvCommandsAtRest.h"
#include "Support/UI/KvUITest.h"
#include "Test/AutomatedTest/KvAutomatedTestCaseExecutor.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/AutomatedTest/KvIAutomatedTestFactory.h"
#include "Test/AutomatedTest/KvITestManager.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandNewProject.h"
#include "Test/Mockups/KvUserInteractionMock.h"

namespace KV::Test
{
// The application in-process for tests of the self-test: the real
// components and main component (with its sections and command table), a
// suite marked as running, and a self-test thread on which the test runs
// commands while this thread runs the message loop.
class KvSelfTestApplication : public KvUITest
{
protected:
    void SetUp() override
    {
        // Self-test runs that fail on purpose show the error boxes a failing
        // run shows a user; they are closed after the test.
        m_fail_on_alerts_left_open = false;
        ASSERT_TRUE(waitForDiscLayout());
        m_main = std::make_unique<KV::Main::MainComponent>();
        m_main->setBounds(0, 0, 900, 600);
        ASSERT_TRUE(waitUntilMainComponentRests(*m_main));
        auto* factory = InterfaceManager().getInterface<KV::Test::AutomatedTest::KvIAutomatedTestFactory>();
        m_helper = factory->getTestHelper();
        m_executor = factory->getTestCaseExecutor();
        m_executor->resetStopReported();
        testManager()->setTestRunning(true);
        mock()->setUserResponse(KV::UI::KvUserResponse::No);
        // The application starts with a new project, which gives the project
        // its working folder.
        ASSERT_EQ(runOnTestThread([this] { m_executor->runTest<KV::Test::AutomatedTest::KvTestCommandNewProject>(); }), 0);
    }

    void TearDown() override
    {
        testManager()->setTestRunning(false);
        KV::Test::AutomatedTest::KvAutomatedTestHelper::setStopTests(false);
        // Nothing may still run on the components when they are taken down.
        waitForDiscLayout();
        deliverPosted();
        m_main.reset();
        deliverPosted();
    }

    static KV::Test::KvITestManager* testManager()
    {
        return InterfaceManager().getInterface<KV::Test::KvITestManager>();
    }
    static KV::Test::Mockups::KvUserInteractionMock* mock() { return testManager()->getUserInteractionMock(); }

    // Runs `work` on a self-test thread while this thread delivers messages.
    // Returns the error code that ended it (0: none; its record is taken
    // away). A run that does not end fails the program instead of hanging.
    static int runOnTestThread(const std::function<void()>& work,
                               std::chrono::seconds bound = std::chrono::seconds(100))
    {
        std::atomic<bool> done{false};
        std::atomic<int> code{0};
        KvBoundedThread thread([&] {
            try
            {
                code = raisedErrorCode(work);
            }
            catch (const std::exception& error)
            {
                std::fprintf(stderr, "self-test thread: %s\n", error.what());
                code = -1;
            }
            done = true;
        });
        if (!pumpMessageLoopUntil([&] { return done.load(); }, bound))
        {
            std::fputs("the self-test thread did not end within its bound\n", stderr);
            std::_Exit(1);
        }
        return code;
    }

    // Short stereo WAV files "<name>" in a folder of the temporary home.
    juce::Array<juce::File> toneFiles(const std::vector<std::string>& names, int samples = 4410)
    {
        juce::Array<juce::File> files;
        for (const auto& name : names)
            files.add(writeToneFile(m_components.home().getChildFile("audio").getChildFile(name), samples));
        return files;
    }

    std::unique_ptr<KV::Main::MainComponent> m_main;
    std::shared_ptr<KV::Test::AutomatedTest::KvAutomatedTestHelper> m_helper;
    std::shared_ptr<KV::Test::AutomatedTest::KvAutomatedTestCaseExecutor> m_executor;
};
} // namespace KV::Test
