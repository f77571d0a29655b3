/*
 * Drives the check macros and KvAssertionControl through the assertion modes and looks at what
 * reaches the log, what is thrown and what stops the process. The mode, the error handler link and
 * the hit counter are static state, so the fixture resets mode and link around each of its tests
 * and changer objects restore the mode when their scope ends. Failures provoked on purpose are
 * declared with KvExpectedFailedChecks before they happen, because undeclared ones count against
 * the test. Cases that end the process run as death tests. The last tests cover failures raised
 * inside JUCE and a user-action stack shared between threads.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "Libraries/Logging/KvTestLogCapture.h"
#include "Support/KvFailedChecks.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/KvUserActionFunctorStack.h"

using KV::Util::KvAssertionControl;
using KV::Util::KvAssertionHitCounter;
using KV::Util::KvTemporaryAssertionModeChanger;
using Mode = KvAssertionControl::AssertionMode;

namespace
{
// What the error handler's link does in these tests: remember the text, throw.
struct RaisedError
{
    std::string text;
};
// Holds the text after EXPECT_THROW has swallowed the exception. SetUp empties it, so a value
// proves that the link was used in the current test.
std::optional<std::string> g_raised_text;

// Raising half of the link given to setErrorHandlerLink. The text is stored first, since nothing
// after the throw runs.
void raiseForTest(const KvSourceLocationInfo&, const std::string& text)
{
    g_raised_text = text;
    throw RaisedError{text};
}

// Recognising half of the link. It rethrows the stored exception and lets the catch clauses find
// its type: RaisedError gives true, anything else false. The pointer must not be null, as
// std::rethrow_exception requires.
bool isRaisedForTest(const std::exception_ptr& error)
{
    try
    {
        std::rethrow_exception(error);
    }
    catch (const RaisedError&)
    {
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// Brings the mode and the link to a known state before and after each test, so a throwing mode
// left behind cannot reach the next one. It does not reset the user-action stack or the hit
// counter; tests that use them must undo that themselves, by scope or with stopCounting.
class AssertionControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KvAssertionControl::setAssertMode(Mode::AssertionsEnabled);
        KvAssertionControl::clearErrorHandlerLink();
        g_raised_text.reset();
        // Emptied last, so that nothing logged during the resets above counts in the test.
        capture.clear();
    }
    void TearDown() override
    {
        // GoogleTest calls this even when a fatal check has left the test body early.
        KvAssertionControl::setAssertMode(Mode::AssertionsEnabled);
        KvAssertionControl::clearErrorHandlerLink();
    }

    // Fails one check; gives the line it stands on.
    static int failOneCheck(bool& continued)
    {
        // Stays false if the check below leaves by an exception, which tells the caller whether
        // the mode let the code run on.
        continued = false;
        const KV::Test::KvExpectedFailedChecks expected("1 == 2");
        // The check must stay directly below this line, or the returned number no longer matches
        // the reported one.
        const int line = __LINE__ + 1;
        KV_ASSERT(1 == 2);
        continued = true;
        return line;
    }

    KV::Test::KvTestLogCapture capture;
};

struct ModeCase
{
    Mode mode;
    // Name expected in the report and in the mode line; empty for a value that has no name.
    const char* mode_name;
    bool mode_line; // "Assert mode set to ..." follows the report
};

TEST_F(AssertionControlTest, ModesThatContinueWriteTheReportAndMaybeTheModeLine)
{
    const ModeCase cases[] = {
        {Mode::AssertionsEnabled, "AssertionsEnabled", false},
        {Mode::AssertionsDisabled, "AssertionsDisabled", true},
        {Mode::Unknown, "Unknown", true},
        {Mode::ThrowKvErrorViaEH, "ThrowKvErrorViaEH", true}, // no error handler running: returns
        {static_cast<Mode>(7), "", true},                      // outside the list: like AssertionsDisabled
    };
    for (const auto& c : cases)
    {
        KvAssertionControl::setAssertMode(c.mode);
        // Cleared after the mode is set, so only what the failed check writes is counted.
        capture.clear();
        bool continued = false;
        const int line = failOneCheck(continued);
        EXPECT_TRUE(continued) << c.mode_name;

        const auto messages = capture.messages();
        // Fatal, because the indexing below needs these messages: the report, the stack trace and,
        // for some modes, the mode line.
        ASSERT_EQ(messages.size(), c.mode_line ? 3u : 2u) << c.mode_name;
        // The report names the file without its directories and the function with its scopes, so
        // renaming this file, the fixture or failOneCheck changes the expected text.
        const std::string expected_report =
            KV::Test::KvTestLogCapture::expectedPrefix("ErrorHandl") + "\nAssertion occurred in : AssertionControlTest.cpp:"
            + std::to_string(line) + " --- {anonymous}::AssertionControlTest::failOneCheck()\n"
            + "Assertion mode        : " + c.mode_name + "\nExpression failed     : 1 == 2";
        EXPECT_EQ(messages[0], expected_report);
        EXPECT_EQ(capture.lines()[0].level, el::Level::Error);
        // Only the start is compared, as the stack frames vary. With position 0, rfind can match
        // nowhere but at the beginning, so a result of 0 means "starts with".
        EXPECT_EQ(messages[1].rfind(KV::Test::KvTestLogCapture::expectedPrefix("ErrorHandl") + "Assertion. StackTrace:\n",
                                    0),
                  0u);
        if (c.mode_line)
        {
            EXPECT_EQ(messages[2],
                      KV::Test::KvTestLogCapture::expectedPrefix("   General") + "Assert mode set to " + c.mode_name);
        }
    }
}

TEST_F(AssertionControlTest, PassingCheckWritesNothing)
{
    // Under this mode a check that fails by mistake would throw and end the test. The empty log
    // also shows that setting the mode writes nothing here.
    KvAssertionControl::setAssertMode(Mode::ThrowException);
    KV_ASSERT(1 == 1);
    KV_PRECONDITION(true);
    KV_POSTCONDITION(2 > 1);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(AssertionControlTest, ThrowExceptionModeThrowsAnEmptyAssertionException)
{
    KvAssertionControl::setAssertMode(Mode::ThrowException);
    try
    {
        const KV::Test::KvExpectedFailedChecks expected("message as the expression");
        // A string literal is a non-null pointer, so negating it is false and the check fails,
        // with the message showing up as the expression's text. The declaration above names only a
        // part of that text, without the exclamation mark and quotes.
        KV_PRECONDITION(!"message as the expression");
        FAIL() << "no exception";
    }
    catch (const KV::Util::KvAssertionException& e)
    {
        EXPECT_EQ(e.getDescriptionRef(), "");
        EXPECT_TRUE(e.getLocationRef().isEmpty());
        EXPECT_EQ(e.getLocationRef().m_function, "");
    }
    // The exception itself is empty, so the log is where the expression can be found.
    EXPECT_EQ(capture.messagesContaining("Expression failed     : !\"message as the expression\"").size(), 1u);
}

TEST_F(AssertionControlTest, ThrowKvErrorModeRaisesThroughTheErrorHandlerLink)
{
    // With the link installed this mode throws through raiseForTest; the mode table above shows
    // the same mode merely logging when there is none.
    KvAssertionControl::setErrorHandlerLink({&raiseForTest, &isRaisedForTest});
    KvAssertionControl::setAssertMode(Mode::ThrowKvErrorViaEH);
    const KV::Test::KvExpectedFailedChecks expected("false");
    // The failing check must stay on the very next line for this number to be right.
    const int line = __LINE__ + 1;
    EXPECT_THROW(KV_POSTCONDITION(false), RaisedError);
    ASSERT_TRUE(g_raised_text.has_value());
    EXPECT_EQ(g_raised_text->rfind("Assert in AssertionControlTest.cpp:" + std::to_string(line) + " --- ", 0), 0u)
        << *g_raised_text;
}

TEST_F(AssertionControlTest, UserActionGetsTheLocationAndExpression)
{
    std::string seen;
    // Building the changer from a functor both installs it and switches to UserAction. The lambda
    // refers to seen, which is declared first so that it outlives the changer.
    KvTemporaryAssertionModeChanger changer(
        [&](KvSourceLocationInfo location, const char* expression) { seen = location.getShortText() + " " + expression; });
    EXPECT_EQ(KvAssertionControl::getAssertMode(), Mode::UserAction);
    bool continued = false;
    const int line = failOneCheck(continued);
    EXPECT_TRUE(continued);
    EXPECT_EQ(seen, "{anonymous}::AssertionControlTest::failOneCheck():" + std::to_string(line) + " 1 == 2");
}

TEST_F(AssertionControlTest, NestedUserActionChangersRestoreInOrder)
{
    // Differs from the fixture's default, so the last mode check proves that the old mode is
    // restored and not a fixed one.
    KvAssertionControl::setAssertMode(Mode::AssertionsDisabled);
    std::string last;
    const auto base_size = KvAssertionControl::userActionStack().size();
    {
        KvTemporaryAssertionModeChanger outer([&](KvSourceLocationInfo, const char*) { last = "outer"; });
        {
            KvTemporaryAssertionModeChanger inner([&](KvSourceLocationInfo, const char*) { last = "inner"; });
            const KV::Test::KvExpectedFailedChecks expected("false");
            KV_ASSERT(false);
            EXPECT_EQ(last, "inner");
        }
        // The inner changer found UserAction when it was built, so that is what it restores, and
        // the outer functor is in effect again.
        EXPECT_EQ(KvAssertionControl::getAssertMode(), Mode::UserAction);
        {
            const KV::Test::KvExpectedFailedChecks expected("false");
            KV_ASSERT(false);
        }
        EXPECT_EQ(last, "outer");
    }
    EXPECT_EQ(KvAssertionControl::getAssertMode(), Mode::AssertionsDisabled);
    // The bottom entry is never removed.
    EXPECT_GE(KvAssertionControl::userActionStack().size(), std::max<std::size_t>(base_size, 1));
    // The two changers restore different modes, UserAction and then AssertionsDisabled, so the
    // search text stops before the name.
    EXPECT_EQ(capture.messagesContaining("KvTemporaryAssertionModeChanger. Assert mode will be restored to ").size(), 2u);
}

TEST_F(AssertionControlTest, PlainChangerLogsAndRestores)
{
    {
        KvTemporaryAssertionModeChanger changer(Mode::ThrowException);
        EXPECT_EQ(KvAssertionControl::getAssertMode(), Mode::ThrowException);
    }
    EXPECT_EQ(KvAssertionControl::getAssertMode(), Mode::AssertionsEnabled);
    EXPECT_EQ(capture.messagesContaining("Assert mode will be set to ThrowException").size(), 1u);
    EXPECT_EQ(capture.messagesContaining("Assert mode will be restored to AssertionsEnabled").size(), 1u);
}

TEST_F(AssertionControlTest, ExpectAssertionTellsWhetherTheModesExceptionCame)
{
    {
        const KV::Test::KvExpectedFailedChecks expected("false");
        EXPECT_TRUE(KV::Util::expectAssertion(Mode::ThrowException, [] { KV_ASSERT(false); }));
    }
    // A passing check raises nothing, which is reported as false.
    EXPECT_FALSE(KV::Util::expectAssertion(Mode::ThrowException, [] { KV_ASSERT(true); }));
    // An exception of an unrelated type is passed on to the caller and not turned into a result.
    EXPECT_THROW(KV::Util::expectAssertion(Mode::ThrowException, [] { throw std::runtime_error("other"); }),
                 std::runtime_error);
    // The calls above ended by returning and by throwing, so the mode is restored either way.
    EXPECT_EQ(KvAssertionControl::getAssertMode(), Mode::AssertionsEnabled);

    // Without a running error handler mode 3 only logs, so nothing is raised.
    {
        const KV::Test::KvExpectedFailedChecks expected("false");
        EXPECT_FALSE(KV::Util::expectAssertion(Mode::ThrowKvErrorViaEH, [] { KV_ASSERT(false); }));
    }
    KvAssertionControl::setErrorHandlerLink({&raiseForTest, &isRaisedForTest});
    const KV::Test::KvExpectedFailedChecks expected("false");
    EXPECT_TRUE(KV::Util::expectAssertion(Mode::ThrowKvErrorViaEH, [] { KV_ASSERT(false); }));
}

TEST_F(AssertionControlTest, HitCounterComparesHitsWithExpectations)
{
    KvAssertionHitCounter::startCounting();
    KvAssertionHitCounter::startCounting(); // a second start replaces the first changer
    const KV::Test::KvExpectedFailedChecks expected("false");
    KV_ASSERT(false);
    KV_ASSERT(false);
    EXPECT_TRUE(KvAssertionHitCounter::expectHits(2));
    // Here -1 asks for hits not yet accounted for. Both hits were covered by expectHits(2), so it
    // is false; the third hit makes it true once and is then covered too, so asking again gives
    // false.
    EXPECT_FALSE(KvAssertionHitCounter::expectHits(-1));
    KV_ASSERT(false);
    EXPECT_TRUE(KvAssertionHitCounter::expectHits(-1));
    EXPECT_FALSE(KvAssertionHitCounter::expectHits(-1));
    EXPECT_TRUE(KvAssertionHitCounter::isExpectedHitCount());
    KvAssertionHitCounter::stopCounting();
    // The mode from before the first start returns although counting was started twice, and the
    // count goes back to zero.
    EXPECT_EQ(KvAssertionControl::getAssertMode(), Mode::AssertionsEnabled);
    EXPECT_EQ(KvAssertionHitCounter::getHitCount(), 0);
}

using AssertionControlDeathTest = AssertionControlTest;

// The statement runs in a child process, so the mode set there does not reach this one. The empty
// pattern accepts any output. GoogleTest runs suites whose names end in DeathTest before the
// others.
TEST_F(AssertionControlDeathTest, DebugBreakModeStopsAtATrap)
{
    EXPECT_EXIT(
        {
            KvAssertionControl::setAssertMode(Mode::DebugBreak);
            KV_ASSERT(false);
        },
        testing::KilledBySignal(SIGTRAP), "");
}

TEST_F(AssertionControlDeathTest, ProgrammingErrorsStopTheProcess)
{
    EXPECT_EXIT({ KvTemporaryAssertionModeChanger changer(Mode::UserAction); }, testing::KilledBySignal(SIGTRAP),
                "needs a functor");
    // Allocated with new because scoped objects are destroyed in reverse order and could not
    // produce this mistake.
    EXPECT_EXIT(
        {
            auto* outer = new KvTemporaryAssertionModeChanger([](KvSourceLocationInfo, const char*) {});
            auto* inner = new KvTemporaryAssertionModeChanger([](KvSourceLocationInfo, const char*) {});
            delete outer; // out of order
            delete inner;
        },
        testing::KilledBySignal(SIGTRAP), "out of order");
    // A mode that does not throw is refused, even though the function passed in does nothing.
    EXPECT_EXIT(KV::Util::expectAssertion(Mode::AssertionsDisabled, [] {}), testing::KilledBySignal(SIGTRAP), "");
    // This exception type belongs to ThrowException, so under the other throwing mode it stops the
    // process and does not count as a hit.
    EXPECT_EXIT(KV::Util::expectAssertion(Mode::ThrowKvErrorViaEH, [] { throw KV::Util::KvAssertionException(); }),
                testing::KilledBySignal(SIGTRAP), "");
    // Setting the mode directly skips the functor that a changer would install.
    EXPECT_EXIT(
        {
            KvAssertionControl::setAssertMode(Mode::UserAction); // no functor was ever installed
            KV_ASSERT(false);
        },
        testing::KilledBySignal(SIGTRAP), "without an installed action");
}
} // namespace

namespace
{
// A path that is not absolute fails an assertion inside the framework's
// file class (and its Debug build writes a log line after it).
void failFrameworkAssertion()
{
    (void) juce::File("not/absolute");
}

// A check that only logs, as one where nothing may throw (a destructor) does.
void logFailedCheck()
{
    KvAssertionControl::logAssertion(KV_SOURCE_LOCATION, "only logged");
}

// One way to make a check fail, combined below with each FailedCheckCase. A plain function pointer
// can be called directly or handed to std::thread.
struct FailedCheckSource
{
    const char* name;
    void (*fail)();
    // The failed check's expression up to its place, as reported.
    const char* reported;
};

struct FailedCheckCase
{
    const char* name;
    Mode mode;
    bool other_thread;
};

// The framework's own assertions and the checks that only log count as the
// program's other failed checks do: reported with their file and line,
// failing the test unless it declares them expected, from any thread, and
// never acted on by the mode (the code around them cannot unwind).
TEST(FrameworkAssertion, FrameworkAssertionsAndChecksOnlyLoggedCountUnlessExpected)
{
    // The reported text stops at the colon before the line number, so it does not depend on where
    // the check stands in the JUCE source.
    const FailedCheckSource sources[] = {
        {"framework assertion", &failFrameworkAssertion, "JUCE Assertion failure in juce_File.cpp:"},
        {"check only logged", &logFailedCheck, "only logged"},
    };
    const FailedCheckCase cases[] = {
        {"message thread", Mode::AssertionsEnabled, false},
        {"other thread", Mode::AssertionsEnabled, true},
        {"throwing mode", Mode::ThrowException, false},
    };
    for (const auto& source : sources)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(source.name) + ", " + c.name);
            const auto fire = [&source, &c]
            {
                // Lives only for this call, so the former mode is back before the results are
                // examined.
                KvTemporaryAssertionModeChanger mode(c.mode);
                if (c.other_thread)
                    std::thread(source.fail).join();
                else
                    source.fail();
            };
            KV::Test::KvTestLogCapture capture;
            EXPECT_NO_THROW(fire());
            // Collecting the failures here keeps them from failing this test; the last check of
            // the round shows that none are left.
            const std::string unexpected = KV::Test::takeUnexpectedFailedChecks();
            // The leading quote ties the match to the beginning of the expression.
            EXPECT_NE(unexpected.find("\"" + std::string(source.reported)), std::string::npos) << unexpected;
            EXPECT_EQ(unexpected.find("(outside any test)"), std::string::npos) << unexpected;
            // Must come before the second firing, which logs the same line again.
            EXPECT_EQ(capture.messagesContaining("Expression failed     : " + std::string(source.reported)).size(), 1u);

            {
                const KV::Test::KvExpectedFailedChecks expected(source.reported);
                EXPECT_NO_THROW(fire());
                EXPECT_EQ(expected.count(), 1);
            }
            EXPECT_EQ(KV::Test::takeUnexpectedFailedChecks(), "");
        }
}

// One that fires as the program ends, after the test framework may be gone,
// ends the program with a failure naming it. A child that leaves without the
// framework's shutdown has its singletons fail their check as its statics go.
TEST(FrameworkAssertionDeathTest, OneWhileTheProgramEndsFailsTheProgram)
{
    // The child asks for exit code 0, so code 1 shows that the failure during static destruction
    // overrides it.
    EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(1),
                "Internal check failed while the program ended: \"JUCE Assertion failure in juce_Singleton\\.h:");
}

TEST(FrameworkAssertion, OtherFrameworkLogLinesAreNoFailedChecks)
{
    // The assertion text stands inside the line and not at its start, which is not enough to count
    // as a failure.
    juce::Logger::writeToLog("quoted: JUCE Assertion failure in juce_File.cpp:1");
    juce::Logger::writeToLog("a plain line");
    EXPECT_EQ(KV::Test::takeUnexpectedFailedChecks(), "");
}

// Failed checks on several threads read the user-action stack while another
// thread pushes and pops entries (ThreadSanitizer checks the access).
TEST(KvUserActionFunctorStackThreads, ReadAndChangedFromSeveralThreads)
{
    KV::Util::KvUserActionFunctorStack stack;
    // Stays at the bottom throughout, so the reader finds an action even between a pop and the
    // next push.
    stack.push([](KvSourceLocationInfo, const char*) {});
    std::atomic<bool> stop{false};
    // How often the reader meets the temporary entry depends on timing, so the total is not
    // compared.
    std::atomic<int> calls{0};
    std::thread changer([&] {
        for (int i = 0; i < 2000; ++i)
        {
            stack.push([&calls](KvSourceLocationInfo, const char*) { ++calls; });
            stack.pop();
        }
        // Set after the last pop; the reader loops until it sees this.
        stop = true;
    });
    std::thread reader([&] {
        while (!stop.load())
        {
            stack.call(KV_SOURCE_LOCATION, "reader");
            EXPECT_GE(stack.size(), 1u);
        }
    });
    changer.join();
    reader.join();
    EXPECT_EQ(stack.size(), 1u);
}
} // namespace
