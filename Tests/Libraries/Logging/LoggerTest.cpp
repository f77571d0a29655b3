/*
 * Checks the application logger and its library counterpart by logging through them and reading
 * back what the capture received. The tests cover the line layout, the level mapping, the module
 * and level filters, and the block slot that keeps one thread's group of lines together. Filters
 * and slot are shared by the whole process, so a test has to put back what it changes. Threaded
 * tests order their steps with promises and bounded waits, so that a logger that blocks shows up
 * as a failed expectation.
 */
#include <gtest/gtest.h>

#include "Support/KvBoundedThread.h"
#include "Support/KvTestSupport.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "Libraries/Logging/KvTestLogCapture.h"
#include "Logging/KvLog.h"

using Orlisk::Lib::Logging::LogLevel;

namespace
{
class LoggerTest : public ::testing::Test
{
protected:
    // Tests begin with no filter at all, so each one sets exactly the filters it relies on.
    void SetUp() override { KvLogger::clearFilters(); }
    void TearDown() override
    {
        // Filters outlive the test object, and a slot still held by the test's thread would delay
        // other threads' lines in later tests.
        KvLogger::clearFilters();
        KvLogger::endMultipleLogs();
    }

    // As a fixture member it is built anew for each test, before SetUp runs, so a test starts with
    // no stored lines.
    KV::Test::KvTestLogCapture capture;
};

struct ModuleFieldCase
{
    // An int rather than the enum, so that the table can also hold numbers without a named module.
    int module;
    const char* field;
};

TEST_F(LoggerTest, ModuleFieldIsCutAndRightAlignedInTen)
{
    // The field is ten characters wide: GrooveProcessing loses everything after its tenth letter,
    // while Audio with five letters gets five leading spaces.
    const ModuleFieldCase cases[] = {
        {static_cast<int>(LogModule::GrooveProcessing), "GrooveProc"},
        {static_cast<int>(LogModule::Audio), "     Audio"},
        {static_cast<int>(LogModule::Messaging), " Messaging"},
        {static_cast<int>(LogModule::ShutdownSynchronizer), "ShutdownSy"},
        {3, "          "},  // the unused value has no name
        {31, "          "}, // beyond the list
    };
    for (const auto& c : cases)
    {
        capture.clear();
        Orlisk::Lib::Util::StringConcat text;
        text << "Sent message";
        KvLogger::log(LogLevel::Trace, static_cast<LogModule>(c.module), text);
        const auto lines = capture.lines();
        // Stops here when nothing was captured, because lines[0] below would then be out of range.
        ASSERT_EQ(lines.size(), 1u) << c.module;
        EXPECT_EQ(lines[0].message, KV::Test::KvTestLogCapture::expectedPrefix(c.field) + "Sent message");
        EXPECT_EQ(lines[0].level, el::Level::Trace);
    }
}

TEST_F(LoggerTest, EachLevelMapsToItsEasyloggingLevelAndOthersWriteNothing)
{
    const std::pair<int, el::Level> mapped[] = {{1, el::Level::Debug}, {2, el::Level::Trace},
                                                {3, el::Level::Info},  {4, el::Level::Warning},
                                                {5, el::Level::Error}};
    for (const auto& [level, expected] : mapped)
    {
        capture.clear();
        Orlisk::Lib::Util::StringConcat text;
        text << "line";
        KvLogger::log(static_cast<LogLevel>(level), LogModule::General, text);
        const auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, expected);
    }
    // Both values lie outside the mapped range 1 to 5, one below and one above it.
    for (int level : {0, 7})
    {
        capture.clear();
        Orlisk::Lib::Util::StringConcat text;
        text << "nothing";
        KvLogger::log(static_cast<LogLevel>(level), LogModule::General, text);
        EXPECT_TRUE(capture.lines().empty()) << level;
    }
}

TEST_F(LoggerTest, FiltersDropLinesUntilCleared)
{
    // The two filters work independently: the Trace line falls to its module although Trace is
    // allowed, and the Debug line falls to its level although General is allowed.
    KvLogger::addModuleFilter(LogModule::DataLock);
    KvLogger::addLevelFilter(LogLevel::Debug);
    KV_LOG(Trace, DataLock, "dropped by module");
    KV_LOG(Debug, General, "dropped by level");
    KV_LOG(Trace, General, "kept");
    EXPECT_EQ(capture.messagesContaining("dropped").size(), 0u);
    EXPECT_EQ(capture.messagesContaining("kept").size(), 1u);

    // Only the level filter goes; the DataLock filter stays in force until clearFilters below.
    KvLogger::removeLevelFilter(LogLevel::Debug);
    KV_LOG(Debug, General, "debug again");
    EXPECT_EQ(capture.messagesContaining("debug again").size(), 1u);

    KvLogger::clearFilters();
    KV_LOG(Trace, DataLock, "DataLock again");
    EXPECT_EQ(capture.messagesContaining("DataLock again").size(), 1u);
}

// A filtered line costs no text: what it would print is never composed (the
// project-data lock describes itself on every lock, in a module filtered by
// default).
TEST_F(LoggerTest, AFilteredLineIsNotComposed)
{
    int composed = 0;
    KvLogger::addModuleFilter(LogModule::DataLock);
    KvLogger::addLevelFilter(LogLevel::Debug);
    OrliskLogger::addModuleFilter(OrliskLogModule::Function);
    // Counts its own calls, which shows whether the streamed expression of a log macro was
    // evaluated at all.
    const auto describe = [&composed] {
        ++composed;
        return std::string("described");
    };
    // The three lines are stopped by three different filters: application module, application
    // level and library module.
    KV_LOG(Trace, DataLock, "module " << describe());
    KV_LOG(Debug, General, "level " << describe());
    ORLISK_LOG(Info, Function, "library " << describe());
    EXPECT_EQ(composed, 0);
    EXPECT_TRUE(capture.messagesContaining("described").empty());
    // Counter-check: a line that passes evaluates its text exactly once, so the zero above is not
    // due to a broken counter.
    KV_LOG(Trace, General, "kept " << describe());
    EXPECT_EQ(composed, 1);
    EXPECT_EQ(capture.messagesContaining("kept described").size(), 1u);
    // TearDown clears the application logger's filters but not the library's, so this must happen
    // here.
    OrliskLogger::clearFilters();
}

TEST_F(LoggerTest, LibraryLoggerHasItsOwnModulesAndFilters)
{
    // Both loggers have a module called Function. Filtering it in the library must leave the
    // application's Function line alone, so two of the three lines arrive.
    OrliskLogger::addModuleFilter(OrliskLogModule::Function);
    ORLISK_LOG(Info, General, "library line");
    ORLISK_LOG(Info, Function, "filtered library line");
    KV_LOG(Info, Function, "application Function line"); // the application's filter list is separate
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], KV::Test::KvTestLogCapture::expectedPrefix("   General") + "library line");
    EXPECT_EQ(messages[1], KV::Test::KvTestLogCapture::expectedPrefix("  Function") + "application Function line");
    OrliskLogger::clearFilters();
}

TEST_F(LoggerTest, BlockSlotHoldsBackAnotherThreadUntilTheBlockEnds)
{
    std::promise<void> slot_taken;
    std::promise<void> release_block;
    std::atomic<bool> other_line_written{false};

    std::thread holder([&] {
        KvLogger::beginMultipleLogs();
        KV_LOG(Info, ProjectHandling, "block line 1");
        // Signalled only after the first block line, so that the other thread cannot start before
        // the slot is taken and the line is written.
        slot_taken.set_value();
        // Wait (bounded) until the other thread is on its way, then finish the block.
        release_block.get_future().wait_for(std::chrono::seconds(10));
        KV_LOG(Info, ProjectHandling, "block line 2");
        // Checked while the slot is still held; after endMultipleLogs the other thread may write
        // at any moment.
        EXPECT_FALSE(other_line_written.load());
        KvLogger::endMultipleLogs();
    });

    ASSERT_EQ(slot_taken.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto other = std::async(std::launch::async, [&] {
        // Released before the log call, because that call is expected to wait until the holder has
        // finished its block.
        release_block.set_value();
        KV_LOG(Info, General, "other thread line");
        other_line_written = true;
    });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    holder.join();

    // All three texts contain "line", so the result shows the order in which they were dispatched.
    const auto block = capture.messagesContaining("line");
    ASSERT_EQ(block.size(), 3u);
    EXPECT_NE(block[0].find("block line 1"), std::string::npos);
    EXPECT_NE(block[1].find("block line 2"), std::string::npos);
    EXPECT_NE(block[2].find("other thread line"), std::string::npos);
}

TEST_F(LoggerTest, FilteredLineDoesNotWaitForTheBlockSlot)
{
    KvLogger::addModuleFilter(LogModule::DataLock);
    std::promise<void> slot_taken;
    std::promise<void> done;
    std::thread holder([&] {
        KvLogger::beginMultipleLogs();
        slot_taken.set_value();
        done.get_future().wait_for(std::chrono::seconds(10));
        KvLogger::endMultipleLogs();
    });
    ASSERT_EQ(slot_taken.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

    // The promise is set only after this wait, so the filtered line is logged while the holder
    // sits on the slot. It must return without queueing for it.
    auto filtered = std::async(std::launch::async, [] { KV_LOG(Info, DataLock, "filtered"); });
    EXPECT_EQ(filtered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    done.set_value();
    holder.join();
    EXPECT_TRUE(capture.messagesContaining("filtered").empty());
}

TEST_F(LoggerTest, EndWithoutHoldingTheSlotChangesNothing)
{
    KvLogger::beginMultipleLogs();
    std::thread([] { KvLogger::endMultipleLogs(); }).join(); // not the holder
    // Still held by this thread: another thread's line would wait, ours passes.
    KV_LOG(Info, General, "holder passes");
    KvLogger::beginMultipleLogs(); // taking it twice keeps it
    // One end is enough after two begins: the slot does not count how often its holder took it,
    // and the other thread's line then gets through.
    KvLogger::endMultipleLogs();
    auto other = std::async(std::launch::async, [] { KV_LOG(Info, General, "other passes"); });
    EXPECT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(capture.messagesContaining("passes").size(), 2u);
}
TEST_F(LoggerTest, FiltersMayBeClearedWhileOtherThreadsLog)
{
    KvLogger::addModuleFilter(LogModule::DataLock);
    std::atomic<bool> stop{false};
    // The line limit ends the loop even if the assertion below leaves the test before stop is set;
    // the future's destructor would otherwise wait for the writer without end.
    auto writer = std::async(std::launch::async, [&] {
        int lines = 0;
        while (!stop.load() && lines < 100000)
        {
            KV_LOG(Debug, DataLock, "lock line");
            ++lines;
        }
    });
    KvLogger::clearFilters(); // the "log-all" switch, while the other thread logs
    // Lines are dropped while the filter is on, so the first one captured proves that the running
    // writer has seen the change.
    ASSERT_TRUE(KV::Test::waitUntil([&] { return !capture.messagesContaining("lock line").empty(); }));
    stop = true;
    ASSERT_EQ(writer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// A block that is never given back holds other threads up only for the slot
// time-out: a line gets through, a second block start gives up.
TEST(LoggerSlot, WaitForTheBlockSlotEnds)
{
    KV::Test::KvTestLogCapture capture;
    std::promise<void> holding;
    std::promise<void> release;
    // A shared future can be copied into the thread's lambda, which then does not depend on the
    // local promise object's future.
    auto released = release.get_future().share();
    std::thread holder([&holding, released] {
        KvLogger::beginMultipleLogs();
        holding.set_value();
        // Longer than the 60 seconds the other thread gets, so the slot stays held during its
        // whole attempt.
        released.wait_for(std::chrono::seconds(120));
        KvLogger::endMultipleLogs();
    });
    ASSERT_EQ(holding.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);

    // Starts as true so that the final false can only come from beginMultipleLogs giving up.
    bool taken = true;
    bool finished = false;
    {
        KV::Test::KvBoundedThread other([&taken] {
            KV_LOG(Warning, General, "line past a held slot");
            taken = KvLogger::beginMultipleLogs();
        });
        finished = other.waitFor(std::chrono::seconds(60));
        // Lets the holder go in either case, before the bounded thread goes out of scope and the
        // holder is joined.
        release.set_value();
    }
    holder.join();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(taken);
    EXPECT_EQ(capture.messagesContaining("line past a held slot").size(), 1u);
}
} // namespace
