#include "Test/AutomatedTest/TestCases/KvAutomatedErrorTester.h"

#include "Infrastructure/ErrorHandler/KvConditionVerifierBase.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Source/Test/KvSelfTestSupport.h"
#include "Support/KvLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace
{
using KV::ErrorHandling::KvConditionVerifierBase;
using KV::Test::AutomatedTest::KvAutomatedErrorTester;
using namespace std::chrono_literals;

// One check as a verifier asks the hook: code, location, real condition.
struct KvAutomatedErrorTesterCheck
{
    int code;
    KvSourceLocationInfo location;
    bool condition;
};

// The hook's answers for the checks, asked in order on a thread that is not
// the tester's own, as the application's threads ask it.
std::vector<bool> answersElsewhere(const std::vector<KvAutomatedErrorTesterCheck>& checks)
{
    std::vector<bool> answers;
    std::thread([&] {
        for (const auto& check : checks)
            answers.push_back(KvConditionVerifierBase::checkTestErrors(check.code, check.location, check.condition));
    }).join();
    return answers;
}

struct KvAutomatedErrorTesterTest : ::testing::Test
{
    // Made before any thread of the fixture logs: installing the capture
    // while another thread logs would race.
    KV::Test::KvLogCapture log;
    KV::Test::KvMessagingTestEnvironment messaging;
    KV::Test::KvPublishedTestManager manager;
};

// RFC 1321, appendix A.5.
TEST(KvAutomatedErrorTesterHashTest, TheLocationHashIsMd5AsRfc1321Gives)
{
    const std::pair<std::string, std::string> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : vectors)
        EXPECT_EQ(KvAutomatedErrorTester::locationHash(text), digest) << '"' << text << '"';
}

// The location text: the file name after the last separator, the line, the
// qualified function; its hash as md5sum gives it for those bytes.
TEST(KvAutomatedErrorTesterHashTest, TheLocationTextAndItsHash)
{
    struct Case
    {
        KvSourceLocationInfo location;
        std::string text;
        std::string hash;
    };
    const Case cases[] = {
        {{"/work/src/Source/Utilities/KvFile.cpp", 7, "bool KV::Util::KvFile::open(const juce::File &)"},
         "KvFile.cpp:7 --- KV::Util::KvFile::open()",
         "8200353b1be4c297b2b9ff0834ad8cb9"},
        {{"C:\\src\\Utilities\\KvFile.cpp", 7, "bool KV::Util::KvFile::open(const juce::File &)"},
         "KvFile.cpp:7 --- KV::Util::KvFile::open()",
         "8200353b1be4c297b2b9ff0834ad8cb9"},
        {{"KvAutomatedTestCases_ErrorHandling.cpp", 123,
          "void KV::Test::AutomatedTest::KvAutomatedTestCases_ErrorHandling::testNewProject(KvTestingDataFiles)"},
         "KvAutomatedTestCases_ErrorHandling.cpp:123 --- "
         "KV::Test::AutomatedTest::KvAutomatedTestCases_ErrorHandling::testNewProject()",
         "a47c5f1e3c5a590a49168ecbfa367d6b"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.location.getText(), c.text);
        EXPECT_EQ(KvAutomatedErrorTester::locationHash(c.location.getText()), c.hash);
    }
}

// An operation that passes no check runs once and counts nothing.
TEST_F(KvAutomatedErrorTesterTest, AnOperationWithoutChecksRunsOnce)
{
    int runs = 0;
    {
        KvAutomatedErrorTester tester([&] { ++runs; });
        tester.run();
    }
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(log.contains("ErrorHandling. Number of tested errors: 0"));
}

// Each repetition's answers: a location fails the first time it is reached,
// also in a loop and after another failure in the same repetition; equal
// location texts (another folder, another code) are one location; the
// repetitions stop after the first one that forces nothing.
TEST_F(KvAutomatedErrorTesterTest, EveryLocationFailsOnceAndTheRepetitionsStopWhenNothingIsNew)
{
    const KvSourceLocationInfo a("/x/Source/A.cpp", 10, "void A::f()");
    const KvSourceLocationInfo a_elsewhere("/y/Other/A.cpp", 10, "void A::f()");
    const KvSourceLocationInfo b("/x/Source/B.cpp", 20, "void B::g()");
    const KvSourceLocationInfo c("/x/Source/C.cpp", 30, "void C::h()");
    // The second repetition reaches c for the first time, the third nothing new.
    std::vector<std::vector<KvAutomatedErrorTesterCheck>> repetitions = {
        {{1, a, true}, {2, b, true}, {1, a, true}, {1, a, true}},
        {{7, a_elsewhere, true}, {2, b, false}, {3, c, true}},
        {{3, c, true}, {2, b, true}},
    };
    const std::vector<std::vector<bool>> expected = {
        {false, false, true, true},
        {true, false, false},
        {true, true},
    };
    std::vector<std::vector<bool>> answers;
    std::vector<std::string> tested;
    {
        KvAutomatedErrorTester tester([&] { answers.push_back(answersElsewhere(repetitions.at(answers.size()))); });
        tester.run();
        tested = tester.getTestedLocations();
    }
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(tested, (std::vector<std::string>{a.getText(), b.getText(), c.getText()}));
    EXPECT_TRUE(log.contains("ErrorHandling. Testing error at location:A.cpp:10 --- A::f(), Hash: "
                             + KvAutomatedErrorTester::locationHash("A.cpp:10 --- A::f()")));
    EXPECT_EQ(log.count("ErrorHandling. Testing error at location:"), 3);
    EXPECT_TRUE(log.contains("ErrorHandling. Number of tested errors: 3"));
    // Afterwards every check sees its real condition again.
    EXPECT_EQ(answersElsewhere({{1, c, true}, {1, KvSourceLocationInfo("/n/New.cpp", 1, "n"), true}}),
              (std::vector<bool>{true, true}));
}

// The self-test's own thread (the one that made the tester) keeps its real
// conditions: a forced failure there would end the suite, not walk an error path.
TEST_F(KvAutomatedErrorTesterTest, TheTestersOwnThreadIsLeftAlone)
{
    const KvSourceLocationInfo own("/x/Own.cpp", 5, "void Own::q()");
    std::vector<bool> on_own_thread;
    std::vector<bool> elsewhere;
    KvAutomatedErrorTester tester([&] {
        if (!on_own_thread.empty())
            return;
        on_own_thread.push_back(KvConditionVerifierBase::checkTestErrors(1, own, true));
        elsewhere = answersElsewhere({{1, own, true}});
    });
    tester.run();
    EXPECT_EQ(on_own_thread, std::vector<bool>{true});
    EXPECT_EQ(elsewhere, std::vector<bool>{false});
}

// A check that took the hook just before the tester went finishes on the
// record the hook shares, and answers with its real condition.
TEST_F(KvAutomatedErrorTesterTest, ACheckInFlightOutlivesTheTester)
{
    // The status line asks the test manager whether a run is on: the check is
    // held there, inside the hook, until the tester has gone.
    struct HoldingTestManager : KV::Test::KvTestManager
    {
        bool isTestRunning() override
        {
            entered.count_down();
            release.wait();
            return false;
        }
        std::latch entered{1};
        std::latch release{1};
    };
    InterfaceManager().removeInterface<KV::Test::KvITestManager>();
    HoldingTestManager holding;
    InterfaceManager().setInterface<KV::Test::KvITestManager>(&holding);

    auto tester = std::make_unique<KvAutomatedErrorTester>([] {});
    auto answer = std::async(std::launch::async, [] {
        return KvConditionVerifierBase::checkTestErrors(1, KvSourceLocationInfo("/x/F.cpp", 1, "f"), true);
    });
    holding.entered.wait();
    tester.reset();
    holding.release.count_down();
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(answer.get());

    InterfaceManager().removeInterface<KV::Test::KvITestManager>();
    InterfaceManager().setInterface<KV::Test::KvITestManager>(&manager.get());
}

// An empty operation is refused as a bad call; the hook is off afterwards.
TEST_F(KvAutomatedErrorTesterTest, AnEmptyOperationThrowsAndTheHookGoesWithTheTester)
{
    {
        KvAutomatedErrorTester tester({});
        EXPECT_THROW(tester.run(), std::bad_function_call);
    }
    EXPECT_EQ(answersElsewhere({{1, KvSourceLocationInfo("/x/G.cpp", 2, "g"), true}}), std::vector<bool>{true});
}

// Result checks are skipped for exactly the tester's life.
TEST_F(KvAutomatedErrorTesterTest, ResultChecksAreSkippedWhileTheTesterLives)
{
    std::vector<bool> switched;
    {
        KvAutomatedErrorTester tester([] {}, [&](bool skip) { switched.push_back(skip); });
        EXPECT_EQ(switched, std::vector<bool>{true});
        tester.run();
    }
    EXPECT_EQ(switched, (std::vector<bool>{true, false}));
}
} // namespace
