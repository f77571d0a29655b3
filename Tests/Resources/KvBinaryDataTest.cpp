/*
 * Checks the resources compiled into the program: the table of names, the lookup by name, and
 * whether the bytes are what their names promise. The expected names are listed in table order,
 * and later tests address entries by position, so the order matters as much as the names. Fonts,
 * pictures, icons and presets are then decoded with JUCE and compared with known properties. A
 * resource that is replaced or edited will usually need its figures here adjusted as well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "KvBinaryData.h"

namespace KV::Test
{
namespace
{
// The name hash of the resource lookup: 31 * hash + byte, wrapping in 32 bits.
std::int32_t nameHash(const std::string& name)
{
    // Unsigned arithmetic wraps by definition, where signed overflow would be undefined. The cast
    // to signed char gives the same hash whether or not plain char is signed on the platform.
    std::uint32_t hash = 0;
    for (const char c : name)
        hash = 31u * hash + static_cast<std::uint32_t>(static_cast<signed char>(c));
    return static_cast<std::int32_t>(hash);
}

// Positions count: 0 to 4 are fonts, 6 to 53 the icons that the icon test walks through, and 68 is
// the English text table. A new entry in the middle shifts these numbers.
const std::vector<std::string> expected_names = {
    "NotoMonoRegular_ttf", "NotoSansDisplayExtraCondensedSemiBold_ttf", "NotoSansDisplayMedium_ttf",
    "NotoSansDisplayRegular_ttf", "NotoSansDisplaySemiBold_ttf", "about_logo_png", "add_file_svg", "add_side_svg",
    "analog_svg", "cancel_svg", "controls_svg", "delete_svg", "depth_svg", "details_svg", "digital_svg", "edit_svg",
    "effects_svg", "export_svg", "filter_svg", "groove_svg", "help_svg", "land_svg", "legend_svg", "locked_svg",
    "list_svg", "marker_svg", "open_svg", "play_svg", "playhead_svg", "power_svg", "process_svg", "record_svg",
    "record_enabled_svg", "reset_svg", "ruler_svg", "save_svg", "save_preset_svg", "scope_svg", "seek_back_svg",
    "seek_forward_svg", "settings_svg", "skip_back_svg", "skip_forward_svg", "unlocked_svg", "velocity_svg",
    "width_svg", "zoom_full_svg", "zoom_in_svg", "zoom_out_svg", "zoom_toggle_svg", "error_svg", "info_svg",
    "undefined_svg", "warning_svg", "seven_inch_png", "ten_inch_png", "tone_arm_png", "tone_arm_svg",
    "twelve_inch_png", "VMS80_LP_DIN_json", "VMS80_LP_LongCut_DIN_json", "VMS80_LP_Manual_Pitch_DIN_json",
    "VMS80_Single_DIN_json", "VMS80_LP_NAB_json", "VMS80_LP_LongCut_NAB_json", "VMS80_LP_Manual_Pitch_NAB_json",
    "VMS80_Single_NAB_json", "xx_strings", "en_strings"};

// The file name a resource name was made from: the last "_" is the dot; the
// fonts also had a "-" between family and style.
std::string fileNameOf(const std::string& name)
{
    // Only the last underscore is replaced, so "save_preset_svg" becomes "save_preset.svg". The
    // name must contain an underscore. 8 and 15 are the lengths of "NotoMono" and
    // "NotoSansDisplay", which turns "NotoMonoRegular_ttf" into "NotoMono-Regular.ttf".
    auto file = name;
    file[file.rfind('_')] = '.';
    if (file.rfind("NotoMono", 0) == 0)
        file.insert(8, "-");
    else if (file.rfind("NotoSansDisplay", 0) == 0)
        file.insert(15, "-");
    return file;
}
} // namespace

TEST(KvBinaryDataTest, TableListsEveryResourceInOrder)
{
    // Both counts are asserted before the loop, because it uses one index for the table and the
    // expected names and would run past the shorter one.
    ASSERT_EQ(BinaryData::namedResourceListSize, 69);
    ASSERT_EQ(expected_names.size(), 69u);
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const std::string name = BinaryData::namedResourceList[i];
        EXPECT_EQ(name, expected_names[static_cast<std::size_t>(i)]);
        EXPECT_EQ(std::string(BinaryData::originalFilenames[i]), fileNameOf(name));

        // The start value -1 is no possible size, so a lookup that forgot to set it would fail the
        // check below.
        int size = -1;
        const char* data = BinaryData::getNamedResource(name.c_str(), size);
        ASSERT_NE(data, nullptr) << name;
        EXPECT_GT(size, 0) << name;
        // The reported size leaves out the closing zero byte, so this index is the byte right
        // after the content.
        EXPECT_EQ(data[size], '\0') << name << " is not followed by a zero byte";
    }
}

TEST(KvBinaryDataTest, LookupFindsTextTableByName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource("en_strings", size);
    // The pointers are compared, not the text: the lookup hands out the embedded data itself and
    // makes no copy.
    ASSERT_EQ(data, BinaryData::en_strings);
    EXPECT_EQ(size, BinaryData::en_stringsSize);
    // The 35 bytes are the first entry with its line break, 34 bytes, and the opening quote of the
    // next one. This pins the form of one quoted pair per line.
    EXPECT_EQ(std::string(data, 35), "\"TextIdErrorGenericError\"=\"Error\"\n\"");

    // Fixed results for the test's own hash function, since the next test relies on it to build a
    // collision.
    EXPECT_EQ(nameHash("NotoMonoRegular_ttf"), 967248932);
    EXPECT_EQ(nameHash("en_strings"), 851942636);
}

TEST(KvBinaryDataTest, LookupRefusesOtherNames)
{
    // "fO" has the hash of "en": the generated hash table alone would answer
    // with the English table.
    const std::string same_hash = "fO_strings";
    // For the first two letters, 31 * 101 + 110 and 31 * 102 + 79 both give 3241. The rest of the
    // names is equal, so the hashes stay equal to the end, and only a comparison of the full name
    // can tell them apart.
    ASSERT_EQ(nameHash(same_hash), nameHash("en_strings"));

    for (const char* name : {"en.strings", "EN_STRINGS", "en_strings ", "", same_hash.c_str(),
                             static_cast<const char*>(nullptr)})
    {
        // Starting from 77 shows that a refused lookup sets the size to zero itself and does not
        // just leave it alone.
        int size = 77;
        EXPECT_EQ(BinaryData::getNamedResource(name, size), nullptr) << (name ? name : "null");
        EXPECT_EQ(size, 0);
    }
}

TEST(KvBinaryDataTest, OriginalFileNameIsFoundByTheListedPointerOnly)
{
    EXPECT_STREQ(BinaryData::getNamedResourceOriginalFilename(BinaryData::namedResourceList[68]), "en.strings");
    EXPECT_STREQ(BinaryData::getNamedResourceOriginalFilename(BinaryData::namedResourceList[0]),
                 "NotoMono-Regular.ttf");
    // The same characters at another address are not found, because the search compares pointers.
    // Callers have to pass the entry taken from namedResourceList.
    const std::string copy = "en_strings";
    EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename(copy.c_str()), nullptr);
    EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename(nullptr), nullptr);
}

TEST(KvBinaryDataTest, FontsPicturesAndIconsLoad)
{
    struct Font
    {
        const char* data;
        int size;
        const char* family;
        const char* style;
    };
    for (const auto& font : {Font{BinaryData::NotoMonoRegular_ttf, BinaryData::NotoMonoRegular_ttfSize, "Noto Mono", "Regular"},
                             Font{BinaryData::NotoSansDisplayRegular_ttf, BinaryData::NotoSansDisplayRegular_ttfSize, "Noto Sans Display", "Regular"},
                             Font{BinaryData::NotoSansDisplayMedium_ttf, BinaryData::NotoSansDisplayMedium_ttfSize, "Noto Sans Display", "Medium"},
                             Font{BinaryData::NotoSansDisplaySemiBold_ttf, BinaryData::NotoSansDisplaySemiBold_ttfSize, "Noto Sans Display", "SemiBold"}})
    {
        // The font is loaded from memory, so the result does not depend on the fonts installed on
        // the machine.
        const auto typeface = juce::Typeface::createSystemTypefaceFor(font.data, static_cast<size_t>(font.size));
        ASSERT_NE(typeface, nullptr) << font.family;
        // The family must match exactly, while for the style it is enough that the expected word
        // occurs in it.
        EXPECT_EQ(typeface->getName(), font.family);
        EXPECT_TRUE(typeface->getStyle().contains(font.style)) << typeface->getStyle();
    }

    // Expected width and height are in pixels of the decoded picture, so a file that decodes but
    // was scaled is noticed too.
    struct Picture
    {
        const char* data;
        int size;
        int width;
        int height;
    };
    for (const auto& picture : {Picture{BinaryData::about_logo_png, BinaryData::about_logo_pngSize, 600, 600},
                                Picture{BinaryData::seven_inch_png, BinaryData::seven_inch_pngSize, 1180, 1180},
                                Picture{BinaryData::ten_inch_png, BinaryData::ten_inch_pngSize, 1180, 1180},
                                Picture{BinaryData::twelve_inch_png, BinaryData::twelve_inch_pngSize, 1180, 1180},
                                Picture{BinaryData::tone_arm_png, BinaryData::tone_arm_pngSize, 256, 960}})
    {
        const auto image = juce::ImageFileFormat::loadFrom(picture.data, static_cast<size_t>(picture.size));
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), picture.width);
        EXPECT_EQ(image.getHeight(), picture.height);
    }

    // The range covers the icons from add_file_svg to warning_svg. tone_arm_svg at position 57
    // lies outside it and is not held to the icon size.
    for (int i = 6; i <= 53; ++i)
    {
        const std::string name = BinaryData::namedResourceList[i];
        int size = 0;
        const char* data = BinaryData::getNamedResource(name.c_str(), size);
        const auto xml = juce::parseXML(juce::String::fromUTF8(data, size));
        ASSERT_NE(xml, nullptr) << name;
        // Icons are 15 by 15, with three exceptions: open_svg is 16 wide, and the two padlock
        // icons are 16 high.
        const int width = name == "open_svg" ? 16 : 15;
        const int height = (name == "locked_svg" || name == "unlocked_svg") ? 16 : 15;
        EXPECT_EQ(xml->getIntAttribute("width"), width) << name;
        EXPECT_EQ(xml->getIntAttribute("height"), height) << name;
        // Well-formed XML need not be a picture, so JUCE must also be able to build a drawable
        // from it.
        EXPECT_NE(juce::Drawable::createFromSVG(*xml), nullptr) << name;
    }
}

TEST(KvBinaryDataTest, FactoryPresetsArePresetDocuments)
{
    // The resource name, its exact size in bytes and the position stored in the document. The
    // positions run from 1 to 8, first the four DIN presets and then the four NAB ones.
    struct Preset
    {
        const char* resource;
        int size;
        int position;
    };
    const std::vector<Preset> presets = {
        {"VMS80_LP_DIN_json", 2360, 1},           {"VMS80_LP_LongCut_DIN_json", 2370, 2},
        {"VMS80_LP_Manual_Pitch_DIN_json", 2394, 3}, {"VMS80_Single_DIN_json", 2367, 4},
        {"VMS80_LP_NAB_json", 2379, 5},           {"VMS80_LP_LongCut_NAB_json", 2386, 6},
        {"VMS80_LP_Manual_Pitch_NAB_json", 2412, 7}, {"VMS80_Single_NAB_json", 2385, 8}};
    for (const auto& preset : presets)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource(preset.resource, size);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(size, preset.size) << preset.resource;

        const auto document = juce::JSON::parse(juce::String::fromUTF8(data, size));
        // JUCE returns an empty value for a missing key, which reads as 0 or an empty text. A
        // changed document layout therefore shows up as a failed comparison further down and not
        // as a crash.
        const auto root = document["preset"];
        EXPECT_EQ(static_cast<int>(root["cereal_class_version"]), 200) << preset.resource;
        // The ptr_wrapper and data levels are how cereal writes a smart pointer to JSON, so the
        // descriptor lies two levels below preset_data.
        const auto descriptor = root["preset_data"]["ptr_wrapper"]["data"];
        EXPECT_EQ(static_cast<int>(descriptor["position_index"]), preset.position) << preset.resource;
        EXPECT_EQ(descriptor["id"].toString().length(), 32) << preset.resource;
        EXPECT_EQ(root["settings"]["layout"]["lathe"]["LatheModel"].toString(), "VMS80") << preset.resource;
    }
}
} // namespace KV::Test
