/*
 * Pins the exact texts that the pool's logging, job control objects and messages produce, and the
 * arithmetic of a job's progress value. The tests build jobs, payloads and messages directly and
 * start no pool, so each result follows from the values passed in. Spaces and trailing separators
 * are part of the expected strings, so a change in formatting shows up here.
 */
#include "Infrastructure/ThreadPool/KvMessagePayloadAllThreadPoolGroupJobsFinished.h"
#include "Infrastructure/ThreadPool/KvThreadPoolJob.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLogging.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessages.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvFailedChecks.h"

#include <gtest/gtest.h>

namespace
{
using namespace KV::ThreadPool;

KvJobId fixedId()
{
    // A constant id makes the short form predictable: the first and last four characters remain,
    // giving 0123...cdef.
    return KvJobId(juce::String("0123456789abcdef0123456789abcdef"));
}

TEST(KvThreadPoolTexts, JobDescriptions)
{
    KvJob job("Layout side A", fixedId(), KvJobGroupId::GrooveProcessing, [](KvJobControlObject&) {}, {});
    auto& control = job.getControlObject();

    EXPECT_EQ(KvThreadPoolLogging::getAbbreviatedJobId(fixedId()), "0123...cdef");
    // Without a control object there is no state or flags to read, so placeholders take their
    // place.
    EXPECT_EQ(KvThreadPoolLogging::getJobDescription("Layout side A", fixedId(), KvJobGroupId::GrooveProcessing),
              "[0123...cdef|NoJobStateAvailable|n/a|\"Layout side A\"]");
    EXPECT_EQ(control.getDescription(), "[0123...cdef|Pending|SFC:000|\"Layout side A\"]");

    // A stop that found the job waiting.
    control.m_cancelled = true;
    control.m_finished = true;
    // Setting both flags changes the state word from Pending to Finished, but only the last of the
    // three digits goes from 0 to 1.
    EXPECT_EQ(control.getDescription(), "[0123...cdef|Finished|SFC:001|\"Layout side A\"]");
}

TEST(KvThreadPoolTexts, StateNames)
{
    KV::Test::KvFailedCheckRecorder checks;
    EXPECT_STREQ(KvThreadPoolLogging::getStateAsString(JobState::Pending), "Pending");
    EXPECT_STREQ(KvThreadPoolLogging::getStateAsString(JobState::Running), "Running");
    EXPECT_STREQ(KvThreadPoolLogging::getStateAsString(JobState::Finished), "Finished");
    // Declared after the three valid names, so the expectation does not yet exist while those are
    // checked.
    const KV::Test::KvExpectedFailedChecks expected("Unknown job state");
    // 0 and 4 match no named state. Each call must return the fallback text and also raise one
    // failed check, hence the count of 2 below.
    EXPECT_STREQ(KvThreadPoolLogging::getStateAsString(static_cast<JobState>(0)), "UnknownJobState");
    EXPECT_STREQ(KvThreadPoolLogging::getStateAsString(static_cast<JobState>(4)), "UnknownJobState");
    EXPECT_EQ(checks.count("Unknown job state"), 2);
}

TEST(KvThreadPoolTexts, PoolMessageTexts)
{
    // The expected texts keep only the file name of the path and drop the return type from the
    // signature.
    const auto location = KvSourceLocationInfo("/src/Some/KvCaller.cpp", 42, "void KV::Caller::run()");
    // Base pointers let different message types share one loop. The last two cases use ids without
    // a name: group 9 leaves nothing after "GroupId:", and message id 9 makes the text begin with
    // the comma.
    const struct
    {
        MessagePtr message;
        std::string expected;
    } cases[] = {
        {KvTPMessageAddJobNoParam::create({"Thumb", fixedId(), KvJobGroupId::MasterThumbnailGeneration, {}}),
         "AddJobNoParam, Payload: [0123...cdef|NoJobStateAvailable|n/a|\"Thumb\"]"},
        {KvTPMessageStartJob::create(KvMessagePayloadStartThreadPoolJob(fixedId())),
         "StartJob, Payload:  JobId: 0123...cdef"},
        {KvTPMessageCancelAllJobsInGroup::create({KvJobGroupId::LoadProject, location}),
         "CancelAllJobsInGroup, Payload:  GroupId:LoadProject, Location:KvCaller.cpp:42 --- KV::Caller::run()"},
        {KvTPMessageCancelAllJobsInGroup::create({static_cast<KvJobGroupId>(9), location}),
         "CancelAllJobsInGroup, Payload:  GroupId:, Location:KvCaller.cpp:42 --- KV::Caller::run()"},
        {std::make_shared<KvMessage<static_cast<KvMessageId>(9), KvMessageEmptyPayload>>(KvMessageEmptyPayload{}),
         ", Payload: Empty payload."},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.message->describe(), c.expected);
        EXPECT_TRUE(c.message->isFlagSet(0));
        EXPECT_FALSE(c.message->isFlagSet(1));
    }
}

TEST(KvThreadPoolTexts, GroupFinishedPayloadText)
{
    const KvMessagePayloadAllThreadPoolGroupJobsFinished payload(KvJobGroupId::GrooveProcessing, false,
                                                                 {fixedId(), fixedId()});
    // The flag prints as 0, the same id given twice is listed twice, and every id is followed by a
    // separator, including the last.
    EXPECT_EQ(payload.describe(), "WasCancelled:0, GroupId:GrooveProcessing, JobIds:0123...cdef, 0123...cdef, ");
    EXPECT_EQ(getJobGroupIdName(static_cast<KvJobGroupId>(7)), "");
}

TEST(KvThreadPoolTexts, ProgressValueIsClampedToTheMaximum)
{
    KvJob job("Clamp", KvJobId(), KvJobGroupId::StandAlone, [](KvJobControlObject&) {}, {});
    auto& control = job.getControlObject();
    int calls = 0;
    control.m_progress_callback = [&calls](KvJobControlObject&) { ++calls; };

    // Only the upper end is limited: 150 is stored as 100, while 5 plus -10 is kept as -5.
    control.setProgressValue(150);
    EXPECT_EQ(control.m_progress_value.load(), 100);
    control.setProgressValue(5);
    control.addProgressValue(-10);
    EXPECT_EQ(control.m_progress_value.load(), -5);
    control.setProgressValue(-5);
    // All four calls notify, including the clamped one and the last, which sets the -5 already
    // stored.
    EXPECT_EQ(calls, 4);

    const KvJobControlObject copy(control);
    EXPECT_EQ(copy.m_progress_value.load(), -5);
    // The copy points to the original job instead of owning one, so it must not be used to reach
    // the job after that is gone.
    EXPECT_EQ(copy.getJob(), &job);
}
} // namespace
