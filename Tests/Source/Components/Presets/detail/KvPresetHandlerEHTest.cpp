/*
 * Checks how a failed preset Result becomes an error record and which results also end in a
 * KvError. The first test walks a table through reportErrorIfFailed and compares, per row, whether
 * an exception came, the record found under the code and the start of its public text. The second
 * covers the two quiet paths: Ok leaves the error count as it was, and registerError records a
 * failure without throwing.
 */
#include <gtest/gtest.h>

#include <string>

#include "Components/Presets/detail/KvPresetHandlerEH.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Source/Components/Presets/KvPresetDocumentFixture.h"
#include "Source/Components/Presets/KvPresetTestEnvironment.h"

namespace
{
using KV::Preset::KvPresetHandlerEH;
using KV::Preset::Result;

class KvPresetHandlerEHTest : public KV::Test::KvPresetTest
{
};

// Every failure becomes its record with the text of the table; all but the
// failed load of preset files end with the exception.
TEST_F(KvPresetHandlerEHTest, TurnsEachFailureIntoItsRecord)
{
    struct Case
    {
        Result result;
        int code;
        bool throws;
        const char* text;
    };
    const Case cases[] = {
        {Result::ContainerAddingPresetFailed, 400, true, "Adding the following preset failed:\n My Preset"},
        {Result::ContainerDeletingPresetFailed, 401, true, "Deleting the following preset failed:\n My Preset"},
        {Result::FileSavePresetFailed, 402, true, "Saving the following preset failed:\n My Preset"},
        {Result::FileLoadPresetFailed, 403, false, "Loading of at least one preset failed."},
        {Result::FileDeletePresetFailed, 404, true, "Deleting the following preset failed:\n My Preset"},
        {Result::MaxPresetLimitReached, 405, true, "The maximum number of preset is reached."},
        {Result::InvalidPreset, 201, true, "An internal error has occurred."},
        {Result::NoFactoryPresetsFound, 406, true, "No factory presets found. Installation appears to be broken."},
        {Result::PresetNotFound, 201, true, "An internal error has occurred."},
    };
    const auto item = KV::Test::makeFilledItem("My Preset", KV::Test::GoldenPresetId, 1000);
    for (const Case& c : cases)
    {
        // InvalidPreset and PresetNotFound share 201, so a failure traced as 201 can come from
        // either row.
        SCOPED_TRACE(c.code);
        bool thrown = false;
        try
        {
            KvPresetHandlerEH::reportErrorIfFailed(c.result, KV_SOURCE_LOCATION, item);
        }
        catch (const KV::ErrorHandling::KvError&)
        {
            thrown = true;
        }
        EXPECT_EQ(thrown, c.throws);
        const auto record = takeError(c.code);
        ASSERT_TRUE(record);
        // rfind starting at position 0 can match only at the very start, so this is a prefix test:
        // further text may follow the expected one, but none may precede it.
        EXPECT_EQ(record->getPublicText().rfind(c.text, 0), 0u) << record->getPublicText();
    }
}

TEST_F(KvPresetHandlerEHTest, ReportsNothingForOkAndOnlyRegistersWhenAskedNotToThrow)
{
    // Compared with itself before and after the call, so the check does not depend on how many
    // errors were recorded earlier.
    const auto count = KV::ErrorHandling::KvErrorHandler::getErrorCount();
    KvPresetHandlerEH::reportErrorIfFailed(Result::Ok, KV_SOURCE_LOCATION, {});
    EXPECT_EQ(KV::ErrorHandling::KvErrorHandler::getErrorCount(), count);

    EXPECT_NO_THROW(KvPresetHandlerEH::registerError(Result::MaxPresetLimitReached, KV_SOURCE_LOCATION, {}));
    EXPECT_TRUE(takeError(405));
}
} // namespace
