/*
 * Checks how a preset item joins a settings record with a preset descriptor: what a new item takes
 * from the cache, what each kind of clone keeps, and what enters the item's hash. The cache is one
 * shared instance, and items measure their modified state against the settings it holds, so a test
 * puts those settings in place before it asks for the flag.
 */
#include <gtest/gtest.h>

#include "Components/Presets/detail/KvPresetCache.h"
#include "Components/Presets/detail/KvPresetItem.h"
#include "Source/Components/Presets/KvPresetDocumentFixture.h"
#include "Source/Components/Presets/KvPresetTestEnvironment.h"

namespace
{
using KV::Data::KvProjectSettings;
using KV::Preset::CloneType;
using KV::Preset::KvPresetCache;
using KV::Preset::KvPresetItem;
using KV::Preset::PresetType;

class KvPresetItemTest : public KV::Test::KvPresetTest
{
protected:
    // Runs for each test, so the test that drops the cache does not leave the next one without it.
    KvPresetItemTest() { KvPresetCache::createInstance(); }
};

TEST_F(KvPresetItemTest, ANewItemTakesTheCurrentSettingsAndIsNotModified)
{
    const KvProjectSettings current = KV::Test::validChangedSettings();
    KvPresetCache::getInstance()->setSettings(current);

    KvPresetItem item("New");
    EXPECT_EQ(item.getSettings().getHash(), current.getHash());
    EXPECT_FALSE(item.getPresetPtr()->isModified());
    EXPECT_EQ(item.getPresetPtr()->getPositionIndex(), -1);

    // The project settings change: the item now differs.
    KvPresetCache::getInstance()->setSettings(KvProjectSettings());
    item.updateModifiedFlag();
    EXPECT_TRUE(item.getPresetPtr()->isModified());
    // Taking the settings must also clear the flag: no second updateModifiedFlag() stands between
    // this call and the check.
    item.takeCurrentSettings();
    EXPECT_FALSE(item.getPresetPtr()->isModified());
}

TEST_F(KvPresetItemTest, ClonesDuplicateOrCopyTheDescriptorAndCopyTheSettings)
{
    const auto item = KV::Test::makeFilledItem("Source", KV::Test::GoldenPresetId, 3);
    item->getSettings().assignFrom(KV::Test::validChangedSettings(), KV::Data::SettingsChangeOrigin::NoMessage);
    // Factory and default are set first so that User and not default in the duplicate show a
    // reset, not values that were there from the start.
    item->getPresetPtr()->setFactoryPreset(true);
    item->getPresetPtr()->setIsDefaultPreset(true);

    const auto duplicate = item->clone(CloneType::Duplicate);
    EXPECT_NE(duplicate->getPresetPtr()->getId(), item->getPresetPtr()->getId());
    EXPECT_EQ(duplicate->getPresetPtr()->getPresetType(), PresetType::User);
    EXPECT_EQ(duplicate->getPresetPtr()->getPositionIndex(), -1);
    EXPECT_FALSE(duplicate->getPresetPtr()->isDefaultPreset());
    EXPECT_EQ(duplicate->getSettings().getHash(), item->getSettings().getHash());
    EXPECT_TRUE(duplicate->getFilename().empty());
    // Against the default settings of the cache the filled settings differ.
    EXPECT_TRUE(duplicate->getPresetPtr()->isModified());

    const auto copy = item->clone(CloneType::Copy);
    EXPECT_EQ(copy->getPresetPtr()->getId(), item->getPresetPtr()->getId());
    EXPECT_NE(copy->getPresetPtr(), item->getPresetPtr());
    EXPECT_EQ(copy->getSettings().getHash(), item->getSettings().getHash());
    // If both items shared one descriptor, this rename would show up in the source.
    copy->getPresetPtr()->setName("Other");
    EXPECT_EQ(item->getPresetPtr()->getName(), "Source");
}

TEST_F(KvPresetItemTest, HashFollowsSettingsAndDescriptor)
{
    const auto item = KV::Test::makeFilledItem("P", KV::Test::GoldenPresetId, 3);
    const auto base = item->getHash();
    // The flag is flipped, not set, so the test holds whatever value it starts with; the second
    // flip must bring the first hash back.
    item->getPresetPtr()->setModified(!item->getPresetPtr()->isModified());
    EXPECT_NE(item->getHash(), base);
    item->getPresetPtr()->setModified(!item->getPresetPtr()->isModified());
    EXPECT_EQ(item->getHash(), base);
    KV::Test::setStored(item->getSettings().m_layout_settings.m_groove_settings.m_basic_width, 0.07);
    EXPECT_NE(item->getHash(), base);
}

TEST_F(KvPresetItemTest, WithoutACacheAnItemReadsAsModified)
{
    // Dropped before the item is made, so there are no current settings to compare with.
    KvPresetCache::resetInstance();
    KvPresetItem item;
    EXPECT_FALSE(item.isEqualToCurrentSettings());
}
} // namespace
