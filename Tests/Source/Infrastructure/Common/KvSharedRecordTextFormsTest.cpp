/*
 * Checks the short texts that enums, job objects, ids and error records take when written to a
 * stream or a log line. Two helpers turn a value into text, one through std::ostringstream and one
 * through StringConcat, so both ways of writing can be compared with a literal. Enum values
 * without a name must give an empty name, not a number or an error. The later tests cover the
 * shortening of ids and its effect on the error handler's state; those that create or raise errors
 * set up a messaging environment first.
 */
#include "Infrastructure/Common/KvSharedRecordTextForms.h"
#include "Infrastructure/ErrorHandler/KvErrorFactory.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Logging/KvLog.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Utilities/StringConcat.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace KV;

namespace
{
template <class T>
std::string streamed(const T& value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

template <class T>
std::string appended(const T& value)
{
    Orlisk::Lib::Util::StringConcat text;
    text << value;
    return text.toString();
}
} // namespace

TEST(KvSharedRecordTextForms, JobGroupsAndControlObjects)
{
    EXPECT_EQ(streamed(KV::ThreadPool::KvJobGroupId::GrooveProcessing), "KvJobGroupId:GrooveProcessing");
    // A value without a name keeps the type prefix and leaves the part after the colon empty.
    EXPECT_EQ(streamed(static_cast<KV::ThreadPool::KvJobGroupId>(7)), "KvJobGroupId:");

    const Util::KvUuid id(juce::String("0123456789abcdef0011223344556677"));
    KV::ThreadPool::KvJobControlObject control(nullptr, id, KV::ThreadPool::KvJobGroupId::GrooveProcessing);
    EXPECT_EQ(streamed(control), "KvJobControlObject(JobId:0123...6677, GroupId:KvJobGroupId:GrooveProcessing, R/F/C0/0/0");
    control.m_cancelled = true;
    // The last 12 characters are exactly the part from the comma on. The final digit follows
    // m_cancelled and the one before it m_finished, as the next step shows.
    EXPECT_EQ(appended(control).substr(appended(control).size() - 12), ", R/F/C0/0/1");
    control.m_finished = true;
    EXPECT_EQ(appended(control).substr(appended(control).size() - 12), ", R/F/C0/1/1");
}

TEST(KvSharedRecordTextForms, ExitCodesPresetChangesStringsAndIds)
{
    EXPECT_EQ(streamed(Lifecycle::ApplicationExitCode::SingleInstance_ApplicationAlreadyRunning),
              "SingleInstance_ApplicationAlreadyRunning");
    EXPECT_EQ(streamed(static_cast<Lifecycle::ApplicationExitCode>(18)), "");

    EXPECT_EQ(appended(Preset::PresetsChangedType::PresetAdded), "PresetAdded");
    // 3 has no name although the larger 39 has one, so the named values have gaps and a range
    // check could not replace the lookup.
    EXPECT_EQ(appended(static_cast<Preset::PresetsChangedType>(3)), "");
    EXPECT_EQ(appended(static_cast<Preset::PresetsChangedType>(39)), "Filter_OrderOrCountChanged");

    EXPECT_EQ(appended(juce::String(juce::CharPointer_UTF8("caf\u00e9"))), "caf\u00e9");
    EXPECT_EQ(appended(Util::KvUuid(juce::String("0123456789abcdef0011223344556677"))), "0123...6677");
}

TEST(KvSharedRecordTextForms, ErrorRecords)
{
    KV::Test::KvMessagingTestEnvironment environment;
    const auto record = ErrorHandling::KvErrorFactory::createErrorData<ErrorHandling::ErrorCode::File::Delete>(
        KV_SOURCE_LOCATION, std::string("/tmp/x"));
    // The record is held through a pointer, yet the text has to describe the record and not show
    // an address. The path it was made with does not appear.
    EXPECT_EQ(streamed(record), "KvErrorData<56>");
    EXPECT_EQ(appended(record), "KvErrorData<56>");
}

TEST(KvUuidAbbreviation, ShortForms)
{
    const Util::KvUuid id(juce::String("0123456789abcdef0011223344556677"));
    // The argument is the number of digits kept at each end. Of the 32 digits, 15 at each end
    // leave out only the two in the middle, and 0 leaves just the dots.
    EXPECT_EQ(id.getAbbreviatedString(0), "...");
    EXPECT_EQ(id.getAbbreviatedString(4), "0123...6677");
    EXPECT_EQ(id.getAbbreviatedString(15), "0123456789abcde...011223344556677");
}

// Writing an id into a log line leaves the error state alone: no record is
// registered and no error id is used up.
TEST(KvUuidAbbreviation, LoggingAnIdUsesNoErrorId)
{
    KV::Test::KvMessagingTestEnvironment environment;
    const auto make = [] {
        return ErrorHandling::KvErrorFactory::createErrorData<ErrorHandling::ErrorCode::File::Delete>(
            KV_SOURCE_LOCATION, std::string("/tmp/x"));
    };
    const Util::KvUuid id;
    const auto before = make();
    // Taken after the first record was made and compared after the second, so it also shows that
    // making a record does not raise the count.
    const auto count_before = ErrorHandling::KvErrorHandler::getErrorCount();
    KV_LOG(Info, General, "Job " << id);
    // Four digits, three dots and four digits make 11 characters. This also formats the id once
    // more between the two records.
    EXPECT_EQ(streamed(id).size(), 11u);
    const auto after = make();
    // The two records must have neighbouring ids; a record made while formatting the id would have
    // taken the number between them.
    EXPECT_EQ(after->getId(), before->getId() + 1);
    EXPECT_EQ(ErrorHandling::KvErrorHandler::getErrorCount(), count_before);
}

// Sixteen digits at each end would be the whole 32-digit id with nothing left to shorten, so the
// call has to raise an error.
TEST(KvUuidAbbreviation, SixteenDigitsRaiseTheLogicError)
{
    KV::Test::KvMessagingTestEnvironment environment;
    const Util::KvUuid id;
    try
    {
        id.getAbbreviatedString(16);
        // Reached only when the call returns normally. The explicit try block is there because the
        // error's code has to be read, not just its type.
        FAIL() << "no error raised";
    }
    catch (const ErrorHandling::KvError& error)
    {
        ASSERT_TRUE(error.getErrorData());
        EXPECT_EQ(error.getErrorData()->getErrorCode(), 206);
    }
    ErrorHandling::KvErrorHandler::getErrorDataByCode(true, 206);
}
