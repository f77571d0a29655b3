/*
 * Sends project settings through cereal's JSON archives in the form of a preset's settings object
 * and compares the text with a document written by hand. Both helpers wrap the caller's record by
 * pointer, so a load changes that record in place, member by member. The tests take their values
 * and the expected text from the fixture header, so a change to either the values or the member
 * layout shows up here as a text difference.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include <cereal/archives/json.hpp>

#include "Components/Presets/KvProjectSettingSerializer_v200.h"
#include "Components/Presets/KvProjectSettingsObject.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Source/Components/Presets/KvProjectSettingsDocumentFixture.h"
#include "Source/Components/ProjectData/Typewrapper/KvProjectDataTestEnvironment.h"

namespace
{
using KV::Data::KvProjectSettings;
using KV::Data::KvProjectSettingSerializer_v200;
using KV::Data::KvProjectSettingsObject;

// The "settings" object of a preset, as the preset documents write it.
std::string writeSettings(KvProjectSettings& settings)
{
    std::ostringstream stream;
    {
        // The archive writes its closing brace when it is destroyed, so this scope must end before
        // the text is taken; otherwise the last brace would be missing.
        cereal::JSONOutputArchive archive(stream);
        archive(cereal::make_nvp("settings", KvProjectSettingsObject{&settings}));
    }
    return stream.str();
}

void readSettings(const std::string& text, KvProjectSettings& settings)
{
    std::istringstream stream(text);
    cereal::JSONInputArchive archive(stream);
    KvProjectSettingsObject object{&settings};
    archive(cereal::make_nvp("settings", object));
}

class KvProjectSettingSerializer_v200Test : public KV::Test::KvProjectDataTestEnvironment
{
};

TEST_F(KvProjectSettingSerializer_v200Test, WritesTheBodyOfThePresetSettingsObject)
{
    KvProjectSettings settings;
    KV::Test::fillProjectSettings(settings);
    EXPECT_EQ(KvProjectSettingSerializer_v200(settings).getVersion(), 200);
    EXPECT_EQ(writeSettings(settings), KV::Test::projectSettingsDocument("settings"));
}

TEST_F(KvProjectSettingSerializer_v200Test, ReadsBackEveryStoredValueAndLeavesTheUnstoredOnes)
{
    KvProjectSettings written;
    KV::Test::fillProjectSettings(written);
    const std::string text = writeSettings(written);

    KvProjectSettings read;
    // MinimumWidth is not written to the text, so this 0.5 must outlive the load and the 0.123 of
    // the written settings must not arrive.
    KV::Test::setStored(read.m_layout_settings.m_groove_settings.m_minimum_width, 0.5);
    readSettings(text, read);

    // Comparing texts also catches what comparing numbers would miss, such as the sign of the -0.0
    // in LateralOffset.
    EXPECT_EQ(writeSettings(read), text);
    EXPECT_EQ(read.m_layout_settings.m_groove_settings.m_minimum_width.getValueRef().to<double>(), 0.5);
}

// A load that fails keeps what it read before the failure: the serializer
// has no fresh-record protection of its own (the documents add it).
TEST_F(KvProjectSettingSerializer_v200Test, MissingMemberEndsTheLoadAfterTheValuesBeforeIt)
{
    KvProjectSettings written;
    KV::Test::fillProjectSettings(written);
    std::string text = writeSettings(written);
    // The comma before the member is cut as well, so the JSON stays well formed and only the
    // lookup by name can fail.
    const std::string peak = ",\n                \"PeakVelocity\": 0.35";
    const auto position = text.find(peak);
    ASSERT_NE(position, std::string::npos);
    text.erase(position, peak.size());

    KvProjectSettings read;
    try
    {
        readSettings(text, read);
        FAIL() << "the load succeeded";
    }
    catch (const cereal::Exception& error)
    {
        EXPECT_STREQ(error.what(), "JSON Parsing failed - provided NVP (PeakVelocity) not found");
    }
    const auto& lathe = read.m_layout_settings.m_lathe_settings;
    EXPECT_EQ(lathe.m_input_sensitivity.getValueRef().to<double>(), -6.0);
    EXPECT_EQ(lathe.m_velocity_calibration.get(), KV::Data::KvVelocityCalibration::NAB);
}
} // namespace
