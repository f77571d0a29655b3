/*
 * Follows the process-wide sample rate from its unset state through accepted and rejected values,
 * counting the change messages that arrive. Then it uses the rate of 48 kHz to check the
 * conversion between sample positions and time texts in both directions. The steps build on each
 * other: the conversions need the rate set just before, and each message count includes the
 * earlier ones.
 */
#include "Infrastructure/Common/KvStringConverter.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Source/Infrastructure/ConfigManagement/KvConfigTestFixture.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>

using KV::Audio::KvSampleRateHandler;
using KV::Util::KvStringConverter;

namespace
{
using KvMessageProjectSampleRateChanged =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectSampleRateChanged, KV::Messaging::KvMessageEmptyPayload>;

class SampleRateMessages : public KV::Messaging::KvMessageListener<SampleRateMessages>
{
public:
    SampleRateMessages() { KV::Messaging::KvMessageHandler::registerMessageCallback(this, &SampleRateMessages::on); }
    // Listening ends in the destructor body, while count still exists, so no callback can touch a
    // destroyed member.
    ~SampleRateMessages() override { stopListening(); }
    void on(const KvMessageProjectSampleRateChanged&) { ++count; }
    std::atomic<int> count{0};
};

// Delivers what the message loop holds and returns how many rate messages came.
int deliveredMessages(SampleRateMessages& messages, int expected)
{
    // The first pump ends as soon as the expected number has arrived. The second runs 20 ms longer
    // so that a surplus message is counted too; with 0 expected, it is the one that does the
    // checking.
    KV::Test::pumpMessageLoopUntil([&] { return messages.count.load() >= expected; }, std::chrono::seconds(30));
    KV::Test::pumpMessageLoopFor(std::chrono::milliseconds(20));
    return messages.count.load();
}
} // namespace

class KvSampleRateHandlerTest : public KV::Test::KvConfigTestFixture
{
protected:
    // As a member it is up before the test body creates its listener, and it goes down after that
    // listener has been destroyed.
    KV::Test::KvMessagingTestEnvironment m_environment;
};

// The rate is process-wide and never returns to "none", so the whole life
// of it is one test.
TEST_F(KvSampleRateHandlerTest, AcceptsOnlySupportedRatesAndAnnouncesEach)
{
    SampleRateMessages messages;
    // -1.0 means that no rate has been accepted yet. This holds only if nothing else in the
    // process has set a rate before.
    EXPECT_EQ(KvSampleRateHandler::getSampleRate(), -1.0);

    // A value close to a supported rate is rejected, not rounded to 44100.
    EXPECT_FALSE(KvSampleRateHandler::setSampleRate(44100.5));
    EXPECT_FALSE(KvSampleRateHandler::setSampleRate(32000.0));
    EXPECT_EQ(KvSampleRateHandler::getSampleRate(), -1.0);
    EXPECT_EQ(deliveredMessages(messages, 0), 0);

    EXPECT_TRUE(KvSampleRateHandler::setSampleRate(44100.0));
    EXPECT_EQ(KvSampleRateHandler::getSampleRate(), 44100.0);
    EXPECT_EQ(deliveredMessages(messages, 1), 1);

    // The same rate again is accepted and announced again.
    EXPECT_TRUE(KvSampleRateHandler::setSampleRate(44100.0));
    EXPECT_EQ(deliveredMessages(messages, 2), 2);

    // A rejected rate leaves the last accepted one in place.
    EXPECT_FALSE(KvSampleRateHandler::setSampleRate(22050.0));
    EXPECT_EQ(KvSampleRateHandler::getSampleRate(), 44100.0);

    // Time texts at 48 kHz.
    ASSERT_TRUE(KvSampleRateHandler::setSampleRate(48000.0));
    struct TimeCase
    {
        int samples;
        const char* short_text;
        const char* long_text;
    };
    // Fractions of a millisecond are cut off: 24 samples are 0.5 ms and show as .000, while 45 *
    // 48 samples are 45 ms. Minutes run on past 59 without an hours field, as in 123:05, and a
    // negative position shows as zero.
    const std::vector<TimeCase> times{
        {-5, "00:00", "00:00.000"},
        {0, "00:00", "00:00.000"},
        {65 * 48000 + 24, "01:05", "01:05.000"},
        {(3 * 60 + 7) * 48000 + 45 * 48, "03:07", "03:07.045"},
        {5 * 48000 + 480 * 10, "00:05", "00:05.100"},
        {(123 * 60 + 5) * 48000, "123:05", "123:05.000"},
        {(9 * 60 + 59) * 48000, "09:59", "09:59.000"},
        {600 * 48000, "10:00", "10:00.000"},
    };
    for (const auto& t : times)
    {
        EXPECT_EQ(KvStringConverter::samplesToTimeString(t.samples, true), t.short_text) << t.samples;
        EXPECT_EQ(KvStringConverter::samplesToTimeString(t.samples, false), t.long_text) << t.samples;
    }

    // "1:05.5" is 65.5 s, so 3,144,000 samples. In "2:" the empty field after the colon is ignored
    // and the 2 counts as seconds. "745:39" is 44,739 s or 2,147,472,000 samples and just fits
    // into an int; one second more would be 2,147,520,000 and is held at the largest value.
    const std::vector<std::pair<const char*, int>> timecodes{
        {"1:05.5", 65 * 48000 + 24000}, {"65.5", 65 * 48000 + 24000}, {"65", 65 * 48000}, {"1:05", 65 * 48000},
        {"01:05.250", 65 * 48000 + 12000}, {"x", 0}, {"", 0}, {"1:2:3:4", 0}, {"2:", 2 * 48000},
        {"1:30", 4320000}, {"90", 4320000}, {"12.75", 612000}, {"1:02.5", 3000000},
        // Times past what an int position holds stop at its largest value
        // (44,739.24 s at 48 kHz); negative fields stop at the start.
        {"745:39", 44739 * 48000}, {"745:40", std::numeric_limits<int>::max()},
        {"9999:00", std::numeric_limits<int>::max()}, {"-5", 0}, {"-1:30", 0},
    };
    for (const auto& [text, samples] : timecodes)
        EXPECT_EQ(KvStringConverter::parseTimecode(text), samples) << text;
}
