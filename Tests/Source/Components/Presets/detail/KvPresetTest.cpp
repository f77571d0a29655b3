/*
 * Checks the preset descriptor on its own: when it counts as valid, what the two kinds of clone
 * keep, which types it matches, how its log line is laid out and which members its hash covers.
 * The descriptors are plain values made on the stack, so no cache or file is involved. A fresh one
 * has no position and is therefore not valid, and placed() exists to get past that.
 */
#include <gtest/gtest.h>

#include <string>

#include "Components/Presets/detail/KvPreset.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvFailedChecks.h"

namespace
{
using KV::Preset::CloneType;
using KV::Preset::KvPreset;
using KV::Preset::PresetType;

// Gives the preset a position, without which isValid() is false whatever else is set.
KvPreset placed(const std::string& name, int position)
{
    KvPreset preset(name);
    preset.setPositionIndex(position);
    return preset;
}

TEST(KvPresetTest, IsValidOnlyWithNamePositionIdAndAShortEnoughDescription)
{
    struct Case
    {
        const char* name;
        std::string preset_name;
        int position;
        std::size_t description_size;
        bool null_id;
        bool valid;
    };
    // Position 0 is a valid place, and a description may hold up to 65534 bytes: 65535 is the
    // first length refused.
    const Case cases[] = {
        {"placed", "P", 0, 0, false, true},
        {"description at the limit", "P", 3, 65534, false, true},
        {"description one past the limit", "P", 3, 65535, false, false},
        {"null id", "P", 0, 0, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KvPreset preset = placed(c.preset_name, c.position);
        preset.setDescription(std::string(c.description_size, 'x'));
        if (c.null_id)
            preset.setId(KV::Util::KvUuid::null());
        EXPECT_EQ(preset.isValid(), c.valid);
    }

    // A new preset has no place yet; an empty name is refused by the check
    // but stored, and never valid.
    KV::Test::KvFailedCheckRecorder checks;
    EXPECT_FALSE(KvPreset("P").isValid());
    // The constructor's check is expected to fail here, yet the object is still built and handed
    // back for the next steps.
    auto unnamed = KV::Test::failingCheck("preset_name.size() > 0", [] { return KvPreset(""); });
    // With a position set, the empty name is the only reason left for the preset to be invalid.
    unnamed.setPositionIndex(0);
    EXPECT_FALSE(unnamed.isValid());
    // One count means that only the constructor raised the check; placing the preset and asking
    // isValid() did not raise it again.
    EXPECT_EQ(checks.count("preset_name.size() > 0"), 1);
}

TEST(KvPresetTest, DuplicateMakesANewUnplacedUserPresetAndCopyKeepsTheIdentity)
{
    // Each value a duplicate resets is first set to something else, so a reset that is forgotten
    // shows up. Name, description and the modified flag are carried over.
    KvPreset factory = placed("Factory", 2);
    factory.setFactoryPreset(true);
    factory.setIsDefaultPreset(true);
    factory.setModified(true);
    factory.setDescription("about");

    const auto duplicate = factory.clone(CloneType::Duplicate);
    EXPECT_NE(duplicate->getId(), factory.getId());
    EXPECT_FALSE(duplicate->getId().isNull());
    EXPECT_EQ(duplicate->getPresetType(), PresetType::User);
    EXPECT_FALSE(duplicate->isDefaultPreset());
    EXPECT_EQ(duplicate->getPositionIndex(), -1);
    EXPECT_EQ(duplicate->getName(), "Factory");
    EXPECT_EQ(duplicate->getDescription(), "about");
    EXPECT_TRUE(duplicate->isModified());

    const auto copy = factory.clone(CloneType::Copy);
    EXPECT_TRUE(*copy == factory);
    EXPECT_EQ(copy->getHash(), factory.getHash());
    // Changing the copy must not reach back into the source.
    copy->setName("Changed");
    EXPECT_EQ(factory.getName(), "Factory");
}

TEST(KvPresetTest, MatchesItsOwnTypeAndBoth)
{
    KvPreset user("U");
    KvPreset factory("F");
    factory.setFactoryPreset(true);
    EXPECT_TRUE(user.matchesPresetType(PresetType::User));
    EXPECT_TRUE(user.matchesPresetType(PresetType::Both));
    EXPECT_FALSE(user.matchesPresetType(PresetType::Factory));
    EXPECT_TRUE(factory.matchesPresetType(PresetType::Factory));
    EXPECT_TRUE(factory.matchesPresetType(PresetType::Both));
    EXPECT_FALSE(factory.matchesPresetType(PresetType::User));
}

TEST(KvPresetTest, WritesAOneLineLogText)
{
    KvPreset preset = placed("A name that is far longer than thirty bytes", 7);
    preset.setId(KV::Util::KvUuid(juce::String("0123456789abcdef0123456789abcdef")));
    preset.setModified(true);
    // The name is cut to 30 bytes, the id is shortened to its first and last four digits, and the
    // position is right-aligned in four columns.
    EXPECT_EQ(preset.getLogText(), "A name that is far longer than, Id: 0123...cdef, Pos:    7, Type/Mod./Def.: U/M/-");

    KvPreset short_name = placed("Short", 1001);
    short_name.setId(KV::Util::KvUuid(juce::String("0123456789abcdef0123456789abcdef")));
    short_name.setFactoryPreset(true);
    short_name.setIsDefaultPreset(true);
    // A short name is padded to the same 30 columns, and 1001 fills its four, so the lines stay
    // aligned.
    EXPECT_EQ(short_name.getLogText(),
              "Short                         , Id: 0123...cdef, Pos: 1001, Type/Mod./Def.: F/-/D");
}

TEST(KvPresetTest, HashFollowsEveryMember)
{
    const KvPreset base = placed("P", 4);
    // The plus turns each lambda into a plain function pointer. Without it each lambda has its own
    // type and the list could not be deduced. A member added to the hash needs a row here.
    const auto changes = {
        +[](KvPreset& p) { p.setName("Q"); },          +[](KvPreset& p) { p.setDescription("d"); },
        +[](KvPreset& p) { p.setId(KV::Util::KvUuid()); }, +[](KvPreset& p) { p.setFactoryPreset(true); },
        +[](KvPreset& p) { p.setModified(true); },     +[](KvPreset& p) { p.setIsDefaultPreset(true); },
        +[](KvPreset& p) { p.setPositionIndex(5); }};
    for (const auto change : changes)
    {
        // Starts from a fresh copy each time, so one change cannot hide or cancel another.
        KvPreset changed = base;
        change(changed);
        EXPECT_NE(changed.getHash(), base.getHash());
    }
    // An unchanged copy hashes the same, so the differences above come from the changes and not
    // from the object being a new one.
    EXPECT_EQ(KvPreset(base).getHash(), base.getHash());
}
} // namespace
