/*
 * Exercises KvPresetItemContainer without handler or files: placing presets, keeping ids unique,
 * building the lists handed out, deriving the default and modified flags, and removing and moving
 * by id. Items are built with makeItem and stay reachable through their pointers, so a test can
 * look at the stored preset beside the lists from getPresets. The flags come from
 * updatePresetFlags, which compares the items with the default id and settings held in the shared
 * KvPresetCache; a test therefore sets the cache first and then calls the update. The last test
 * runs this against concurrent writers and readers.
 */
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <vector>

#include "Components/Presets/detail/KvPresetCache.h"
#include "Components/Presets/detail/KvPresetItemContainer.h"
#include "Source/Components/Presets/KvPresetDocumentFixture.h"
#include "Source/Components/Presets/KvPresetTestEnvironment.h"
#include "Support/KvBoundedThread.h"
#include "Support/KvFailedChecks.h"

namespace
{
using KV::Preset::KvPreset;
using KV::Preset::KvPresetCache;
using KV::Preset::KvPresetItem;
using KV::Preset::KvPresetItemContainer;
using KV::Preset::PresetType;
using KV::Preset::Result;
using SafetyCheck = KvPresetItemContainer::SafetyCheck;

// The default argument is evaluated per call and gives each item an id of its own; a null id would
// have to be asked for with KvUuid::null().
KvPresetItem::Ptr makeItem(const std::string& name, PresetType type, int position,
                           KV::Util::KvUuid id = KV::Util::KvUuid())
{
    auto item = std::make_shared<KvPresetItem>();
    auto preset = std::make_shared<KvPreset>(name);
    preset->setFactoryPreset(type == PresetType::Factory);
    // A negative position leaves the preset's index untouched, which makes the container choose a
    // place for it.
    if (position >= 0)
        preset->setPositionIndex(position);
    preset->setId(id);
    item->setPresetPtr(preset);
    return item;
}

std::string listed(const KV::Preset::KvPresetPtrVector& presets)
{
    // Each entry ends with a space, the last one too, so the expected strings in the tables carry
    // a trailing space.
    std::string text;
    for (const auto& preset : presets)
        text += preset->getName() + ":" + std::to_string(preset->getPositionIndex()) + " ";
    return text;
}

class KvPresetItemContainerTest : public KV::Test::KvPresetTest
{
protected:
    // The cache is one shared instance that updatePresetFlags draws on, so it has to exist before
    // a test sets a default id or settings.
    KvPresetItemContainerTest() { KvPresetCache::createInstance(); }
    KvPresetItemContainer m_container;
};

// Positions of presets added one after the other; -1 asks for a place.
TEST_F(KvPresetItemContainerTest, PlacesAddedPresetsAtUniquePositionsOfTheirType)
{
    struct Added
    {
        const char* name;
        PresetType type;
        int position;
    };
    struct Case
    {
        const char* name;
        std::vector<Added> added;
        const char* both;
    };
    // Factory positions start at 0 and user positions at 1000. A free index is kept as given;
    // otherwise the preset goes one past the highest of its own type. With users at 1000 and 1007
    // the next gets 1008, although 1001 is free. In the clash across types no user preset is
    // stored yet, so U1 falls to 1000.
    const Case cases[] = {
        {"first user preset", {{"F", PresetType::Factory, 0}, {"U", PresetType::User, -1}}, "F:0 U:1000 "},
        {"first factory preset", {{"U", PresetType::User, 1000}, {"F", PresetType::Factory, -1}}, "F:0 U:1000 "},
        {"own free index kept", {{"F", PresetType::Factory, 3}, {"U", PresetType::User, 1005}}, "F:3 U:1005 "},
        {"after the highest", {{"U1", PresetType::User, 1004}, {"U2", PresetType::User, -1}}, "U1:1004 U2:1005 "},
        {"clash within the type", {{"F1", PresetType::Factory, 1}, {"F2", PresetType::Factory, 1}}, "F1:1 F2:2 "},
        {"clash across the types",
         {{"F1", PresetType::Factory, 1}, {"U1", PresetType::User, 1}},
         "F1:1 U1:1000 "},
        {"gaps are not filled",
         {{"U1", PresetType::User, 1000}, {"U2", PresetType::User, 1007}, {"U3", PresetType::User, -1}},
         "U1:1000 U2:1007 U3:1008 "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh container per case, since presets left from an earlier one would raise the
        // highest position.
        KvPresetItemContainer container;
        for (const Added& a : c.added)
            EXPECT_EQ(container.addPresetItem(makeItem(a.name, a.type, a.position)), Result::Ok);
        bool rebuilt = false;
        EXPECT_EQ(listed(container.getPresets(PresetType::Both, rebuilt)), c.both);
    }
}

TEST_F(KvPresetItemContainerTest, GivesADuplicateIdANewOneAndKeepsTheStoredPreset)
{
    const KV::Util::KvUuid id;
    m_container.addPresetItem(makeItem("First", PresetType::User, 1000, id));
    const auto second = makeItem("Second", PresetType::User, 1001, id);
    m_container.addPresetItem(second);
    // The new id is written into the item that was passed in, so a caller has to read the id after
    // adding, not before.
    EXPECT_NE(second->getPresetPtr()->getId(), id);
    EXPECT_EQ(m_container.getPresetItem(id, SafetyCheck::Enabled)->getPresetPtr()->getName(), "First");
}

TEST_F(KvPresetItemContainerTest, RebuildsListsOnlyAfterAChange)
{
    m_container.addPresetItem(makeItem("F", PresetType::Factory, 0));
    m_container.addPresetItem(makeItem("U", PresetType::User, 1000));
    for (const PresetType type : {PresetType::User, PresetType::Factory, PresetType::Both})
    {
        bool rebuilt = false;
        const auto first = m_container.getPresets(type, rebuilt);
        // Each type has its own list: the first request for it rebuilds, even though another type
        // was already built in the round before.
        EXPECT_TRUE(rebuilt);
        const auto second = m_container.getPresets(type, rebuilt);
        EXPECT_FALSE(rebuilt);
        ASSERT_EQ(first.size(), second.size());
        // Compares pointers, not contents: without a change in between, both calls hand out the
        // same preset objects.
        EXPECT_EQ(first.front(), second.front());
    }
    // Any change of any item rebuilds every type.
    bool ignored = false;
    const auto user_id = m_container.getPresets(PresetType::User, ignored)[0]->getId();
    // Changes the stored preset directly, past the container, which must notice it by itself on
    // the next getPresets. Although the changed preset is a user preset, the factory list is
    // rebuilt too.
    m_container.getPresetItem(user_id, SafetyCheck::Enabled)->getPresetPtr()->setModified(true);
    for (const PresetType type : {PresetType::User, PresetType::Factory, PresetType::Both})
    {
        bool rebuilt = false;
        m_container.getPresets(type, rebuilt);
        EXPECT_TRUE(rebuilt);
    }
}

TEST_F(KvPresetItemContainerTest, HandsOutCopies)
{
    m_container.addPresetItem(makeItem("F", PresetType::Factory, 0));
    bool rebuilt = false;
    const auto presets = m_container.getPresets(PresetType::Factory, rebuilt);
    // Renames the handed-out preset; the stored item keeps its name, so a lasting change has to go
    // through the container's item.
    presets[0]->setName("Changed");
    EXPECT_EQ(m_container.getPresetItem(presets[0]->getId(), SafetyCheck::Enabled)->getPresetPtr()->getName(), "F");
}

TEST_F(KvPresetItemContainerTest, MarksTheDefaultPresetOrFallsBackToTheFirstFactoryPreset)
{
    // Added with position 2 before position 1, so the fallback has to go by position and not by
    // the order of adding.
    const auto f2 = makeItem("F2", PresetType::Factory, 2);
    const auto f1 = makeItem("F1", PresetType::Factory, 1);
    const auto user = makeItem("U", PresetType::User, 1000);
    for (const auto& item : {f2, f1, user})
        m_container.addPresetItem(item);

    KvPresetCache::getInstance()->setDefaultPresetId(user->getPresetPtr()->getId());
    m_container.updatePresetFlags();
    EXPECT_TRUE(user->getPresetPtr()->isDefaultPreset());
    EXPECT_FALSE(f1->getPresetPtr()->isDefaultPreset());

    // A fresh id matches no stored preset. The flag must then move to F1 and also be cleared on
    // the user preset that held it.
    KvPresetCache::getInstance()->setDefaultPresetId(KV::Util::KvUuid());
    m_container.updatePresetFlags();
    EXPECT_TRUE(f1->getPresetPtr()->isDefaultPreset());
    EXPECT_FALSE(f2->getPresetPtr()->isDefaultPreset());
    EXPECT_FALSE(user->getPresetPtr()->isDefaultPreset());
}

TEST_F(KvPresetItemContainerTest, RemovesByIdAndRefusesUnknownIds)
{
    const auto item = makeItem("U", PresetType::User, 1000);
    m_container.addPresetItem(item);
    // An unknown id is reported through the return value, and the stored item stays.
    EXPECT_EQ(m_container.removePresetItem(KV::Util::KvUuid()), Result::ContainerDeletingPresetFailed);
    EXPECT_EQ(m_container.size(), 1u);
    EXPECT_EQ(m_container.removePresetItem(item->getPresetPtr()->getId()), Result::Ok);
    EXPECT_EQ(m_container.size(), 0u);
}

TEST_F(KvPresetItemContainerTest, AMoveOfAnUnknownIdChangesNothing)
{
    m_container.addPresetItem(makeItem("U", PresetType::User, 1000));
    KV::Test::KvFailedCheckRecorder checks;
    std::vector<KvPresetItem::Ptr> changed;
    KV::Test::failingCheck("No item found", [&] {
        // The result is Ok even though nothing was found. The empty list of changed items is what
        // tells a caller that there is nothing to save; the failed check is the other trace of the
        // unknown id.
        EXPECT_EQ(m_container.changePosition(KV::Util::KvUuid(), KV::Preset::PositionChangeDirection::Up, 1, changed),
                  Result::Ok);
    });
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(checks.count("No item found"), 1);
}

// The flags are derived on one thread while the project settings snapshot is
// replaced on another and the lists are read on a third.
TEST_F(KvPresetItemContainerTest, DerivesFlagsWhileTheSnapshotChangesOnAnotherThread)
{
    const KV::Data::KvProjectSettings filled = KV::Test::validChangedSettings();
    const auto matching = makeItem("Filled", PresetType::User, 1000);
    // NoMessage copies the settings without announcing a change, as this merely prepares the item.
    matching->getSettings().assignFrom(filled, KV::Data::SettingsChangeOrigin::NoMessage);
    m_container.addPresetItem(makeItem("F", PresetType::Factory, 0));
    m_container.addPresetItem(matching);

    constexpr int rounds = 100;
    // Counts the two threads and the test's own, so all three loops start together and overlap as
    // much as possible.
    std::latch start(3);
    {
        KV::Test::KvBoundedThread settings_writer(
            [&]
            {
                start.arrive_and_wait();
                // Even rounds store the filled settings, odd ones default settings. The last round
                // is 99, so the cache is left with the defaults.
                for (int i = 0; i < rounds; ++i)
                    KvPresetCache::getInstance()->setSettings(i % 2 == 0 ? filled : KV::Data::KvProjectSettings());
            });
        KV::Test::KvBoundedThread reader(
            [&]
            {
                start.arrive_and_wait();
                for (int i = 0; i < rounds; ++i)
                {
                    bool rebuilt = false;
                    // The flags may change between any two reads, so the number of presets is the
                    // one thing that can be expected here.
                    EXPECT_EQ(m_container.getPresets(PresetType::Both, rebuilt).size(), 2u);
                }
            });
        start.arrive_and_wait();
        for (int i = 0; i < rounds; ++i)
            m_container.updatePresetFlags();
        // Both threads have to be finished before the final check, or a late write could replace
        // the settings it relies on.
        ASSERT_TRUE(settings_writer.waitFor(std::chrono::seconds(60)));
        ASSERT_TRUE(reader.waitFor(std::chrono::seconds(60)));
    }
    // Stored again because the writer ended on default settings. With the threads gone the result
    // is definite: the item's settings equal the cached ones, so it must count as unmodified.
    KvPresetCache::getInstance()->setSettings(filled);
    m_container.updatePresetFlags();
    EXPECT_FALSE(matching->getPresetPtr()->isModified());
}
} // namespace
