#include "Support/KvFailedChecks.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "Utilities/KvAssertUtils.h"

namespace KV::Test
{
namespace
{
struct Expectation
{
    int id;
    std::string expression_part;
    int count = 0;
};

struct Record
{
    std::mutex mutex;
    std::vector<Expectation> expectations; // innermost last
    // "check (place)" -> how often, in the order they first failed.
    std::vector<std::pair<std::string, int>> unexpected;
    int next_id = 0;
};

// Failed checks may come from any thread at any time, even while the program
// ends: the record is never destroyed.
Record& record()
{
    static auto* const instance = new Record;
    return *instance;
}

// Set once the program ends (exit handlers and static destructors run): the
// test framework may be gone by then.
std::atomic<bool> s_program_ending{false};

void onFailedCheck(const KvSourceLocationInfo& location, const char* expression)
{
    const std::string text = expression ? expression : "";
    if (s_program_ending.load())
    {
        std::fprintf(stderr, "Internal check failed while the program ended: \"%s\" at %s\n", text.c_str(),
                     location.getText().c_str());
        std::_Exit(1);
    }
    auto& r = record();
    std::lock_guard lock(r.mutex);
    for (auto it = r.expectations.rbegin(); it != r.expectations.rend(); ++it)
    {
        if (it->expression_part.empty() || text.find(it->expression_part) != std::string::npos)
        {
            ++it->count;
            return;
        }
    }
    std::string line = "\"" + text + "\" at " + location.getText();
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info(); test == nullptr)
        line += " (outside any test)";
    for (auto& [known, times] : r.unexpected)
    {
        if (known == line)
        {
            ++times;
            return;
        }
    }
    r.unexpected.emplace_back(std::move(line), 1);
}

// The framework writes a failed assertion of its own as one log message,
// "JUCE Assertion failure in <file>:<line>", through the current Logger; its
// other messages go where they went without a Logger.
class FrameworkAssertionLogger : public juce::Logger
{
    void logMessage(const juce::String& message) override
    {
        static constexpr std::string_view prefix = "JUCE Assertion failure in ";
        const std::string text = message.toStdString();
        if (!text.starts_with(prefix))
        {
            outputDebugString(message);
            return;
        }
        const std::string place = text.substr(prefix.size());
        const auto colon = place.rfind(':');
        const int line = colon == std::string::npos ? 0 : std::atoi(place.c_str() + colon + 1);
        const KvSourceLocationInfo location(place.substr(0, colon), line, {});
        // Logged as a failed check is, stack and all, and counted with it
        // (once the program ends, the log may be gone: counted alone), but
        // never acted on by the assertion mode: the framework's code around
        // it cannot unwind.
        if (s_program_ending.load())
            onFailedCheck(location, text.c_str());
        else
            Util::KvAssertionControl::logAssertion(location, text.c_str());
    }
};

// Runs before the result printer's end of a test (listeners end in reverse
// order), so the failure is part of the test's printed result.
class FailedCheckListener : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (const auto failed = takeUnexpectedFailedChecks(); !failed.empty())
            ADD_FAILURE() << "Internal checks failed during this test:\n" << failed;
    }
};
} // namespace

void installFailedCheckCounting()
{
    record();
    Util::KvAssertionControl::setFailedCheckObserver(&onFailedCheck);
    // Never destroyed: the framework may assert on any thread until the end.
    juce::Logger::setCurrentLogger(new FrameworkAssertionLogger);
    // Runs before the test framework's own statics go, which were made first.
    std::atexit([] { s_program_ending.store(true); });
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailedCheckListener);
}

std::string takeUnexpectedFailedChecks()
{
    auto& r = record();
    std::vector<std::pair<std::string, int>> taken;
    {
        std::lock_guard lock(r.mutex);
        taken.swap(r.unexpected);
    }
    std::string text;
    for (const auto& [line, times] : taken)
        text += "  " + line + (times > 1 ? " (" + std::to_string(times) + " times)" : std::string()) + "\n";
    return text;
}

KvExpectedFailedChecks::KvExpectedFailedChecks(std::string expression_part)
{
    auto& r = record();
    std::lock_guard lock(r.mutex);
    m_id = r.next_id++;
    r.expectations.push_back({m_id, std::move(expression_part)});
}

KvExpectedFailedChecks::~KvExpectedFailedChecks()
{
    Expectation ended{-1, {}};
    {
        auto& r = record();
        std::lock_guard lock(r.mutex);
        for (auto it = r.expectations.begin(); it != r.expectations.end(); ++it)
        {
            if (it->id == m_id)
            {
                ended = std::move(*it);
                r.expectations.erase(it);
                break;
            }
        }
    }
    EXPECT_GT(ended.count, 0) << "an internal check was expected to fail"
                              << (ended.expression_part.empty() ? std::string()
                                                                : " (\"" + ended.expression_part + "\")")
                              << ", but none did";
}

int KvExpectedFailedChecks::count() const
{
    auto& r = record();
    std::lock_guard lock(r.mutex);
    for (const auto& e : r.expectations)
        if (e.id == m_id)
            return e.count;
    return 0;
}

bool expectFailedCheck(KV::Util::KvAssertionControl::AssertionMode mode, const std::function<void()>& action)
{
    const KvExpectedFailedChecks expected;
    return Util::expectAssertion(mode, action);
}
} // namespace KV::Test
