/*
 * Drives a real KvPresetHandler against a folder of user preset files and checks lists, files,
 * project data, error records and PresetsChanged messages together. A test prepares files or the
 * preset limit, calls start() and then works on the handler; changes show up at once in
 * getPresets, while messages are posted and have to be pumped before the recorder sees them.
 * Applying, modifying and choosing the default are done under a write lock on the project data.
 * Failures surface as a KvError plus a record, except during start-up, where the record alone
 * remains.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Components/Presets/detail/KvPresetHandler.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Metadata/KvProjectMetadata.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Source/Components/Presets/KvPresetDocumentFixture.h"
#include "Source/Components/Presets/KvPresetTestEnvironment.h"
#include "Support/KvFailedChecks.h"

namespace
{
using namespace KV::Preset;
using KV::Preset::Result;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
using ChangeOptions = Orlisk::Typewrapper::ChangeOptions;
using ChangeSource = Orlisk::Typewrapper::ChangeSource;

// Gives the enum the integer form in which the recorder holds flags, so that single values and
// combined ones such as 72 can be compared alike.
constexpr std::uint32_t flagsOf(PresetsChangedType type)
{
    return static_cast<std::uint32_t>(type);
}

// "name@position" of every preset of the type, in the order handed out.
std::vector<std::string> listing(KvIPresetHandler& handler, PresetType type)
{
    std::vector<std::string> names;
    for (const auto& preset : handler.getPresets(type))
        names.push_back(preset->getName() + "@" + std::to_string(preset->getPositionIndex()));
    return names;
}

// The eight factory presets in the format of listing(), ordered by position from 1. Tests that
// pick a factory preset by index depend on this order: index 0 is the fallback default, and index
// 3 is the 7" preset at position 4.
const std::vector<std::string> FactoryListing = {
    "VMS-80 12\" Default LP (DIN)@1", "VMS-80 12\" Long Cut (DIN)@2",  "VMS-80 12\" Fixed Pitch (DIN)@3",
    "VMS-80 7\" Single (DIN)@4",      "VMS-80 12\" Default LP (NAB)@5", "VMS-80 12\" Long Cut (NAB)@6",
    "VMS-80 12\" Fixed Pitch (NAB)@7", "VMS-80 7\" Single (NAB)@8"};

// The handler is not created with the fixture but by start(), because files in the user folder and
// the preset limit have to be in place before it loads.
class KvPresetHandlerTest : public KV::Test::KvPresetTest
{
protected:
    // Drops the handler while the base fixture, with the project and the message recorder, still
    // stands.
    ~KvPresetHandlerTest() override { m_handler.reset(); }

    void start()
    {
        // Creating the handler and setting this run level is enough to load the presets; the tests
        // read the lists straight afterwards.
        m_handler = std::make_unique<KvPresetHandler>();
        m_handler->setRunLevel(Interfaceable::RunLevel::Initializing);
    }
    // Configuration item 6; the manager of the next test starts afresh.
    static void setMaxUserPresets(int count) { *KV::Config::findConfigItem<6>() = count; }

    void restart()
    {
        // Without this reset, start() would build the new handler before the assignment destroyed
        // the old one, and for a moment two handlers would work on the same project and folder.
        m_handler.reset();
        start();
    }

    static void writeUserFile(const std::string& name, const std::string& id, int position)
    {
        // The id appears twice, as the file name and inside the document, and the position is
        // written into the document as text.
        KV::Test::writeTextFile(userPresetsFolder().getChildFile(juce::String(id) + ".preset"),
                                KV::Test::goldenPresetDocument(name, id, std::to_string(position)));
    }

    KvPreset::Ptr find(PresetType type, const std::string& name)
    {
        // Asks the handler anew on each call, so flags such as isModified() are current, which
        // they need not be on a preset fetched earlier. An unknown name gives an empty pointer,
        // and callers dereference the result directly, so the name has to exist; with equal names
        // the first in list order wins.
        for (const auto& preset : m_handler->getPresets(type))
            if (preset->getName() == name)
                return preset;
        return {};
    }

    // The PresetsChanged messages posted so far, once they have arrived.
    std::vector<KV::Test::KvPresetsChangedRecorder::Seen> delivered(std::size_t count)
    {
        // Waits for at least count messages, not for exactly that many.
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return m_recorder->seen().size() >= count; }));
        // Gives surplus messages a chance to arrive as well, so a caller comparing the size with
        // count notices one too many and not just one too few.
        KV::Test::pumpMessageLoopFor(std::chrono::milliseconds(5));
        auto seen = m_recorder->seen();
        // Clearing makes each call return just what came since the previous one; tests also call
        // it for this effect alone, to discard messages of their preparation.
        m_recorder->clear();
        return seen;
    }

    // Empty until start() has run.
    std::unique_ptr<KvPresetHandler> m_handler;
};

TEST_F(KvPresetHandlerTest, StartUpLoadsFactoryThenUserPresetsInOrder)
{
    // Written in the order 1002, 1000, 1001, so the expected list cannot come from the order in
    // which the files were created.
    writeUserFile("Third", "000000000000000000000000000000a3", 1002);
    writeUserFile("First", "000000000000000000000000000000a1", 1000);
    writeUserFile("Second", "000000000000000000000000000000a2", 1001);
    start();

    EXPECT_EQ(listing(*m_handler, PresetType::Factory), FactoryListing);
    EXPECT_EQ(listing(*m_handler, PresetType::User), (std::vector<std::string>{"First@1000", "Second@1001", "Third@1002"}));
    auto both = FactoryListing;
    both.insert(both.end(), {"First@1000", "Second@1001", "Third@1002"});
    EXPECT_EQ(listing(*m_handler, PresetType::Both), both);

    // Without a stored default the first factory preset is the default.
    EXPECT_TRUE(m_handler->getPresets(PresetType::Factory).front()->isDefaultPreset());
    EXPECT_TRUE(m_recorder->seen().empty());
}

TEST_F(KvPresetHandlerTest, ABadUserFileIsSetAsideAndReportedWhileStartUpGoesOn)
{
    writeUserFile("Good", "000000000000000000000000000000a1", 1000);
    // A lone opening brace is no complete document, so loading this file fails while its neighbour
    // stays valid.
    KV::Test::writeTextFile(userPresetsFolder().getChildFile("000000000000000000000000000000a2.preset"), "{");
    // A failed load (403) is recorded without an exception, so one broken file does not keep the
    // good one from being listed.
    EXPECT_NO_THROW(start());
    EXPECT_EQ(listing(*m_handler, PresetType::User), (std::vector<std::string>{"Good@1000"}));
    EXPECT_TRUE(takeError(403));
    // The broken file is kept under its old name with ".inactive" appended, so its content is not
    // lost.
    EXPECT_TRUE(userPresetsFolder().getChildFile("000000000000000000000000000000a2.preset.inactive").existsAsFile());
}

// Too many user files are reported, none of them is loaded, and the
// application starts all the same.
TEST_F(KvPresetHandlerTest, AnOverfullFolderIsReportedWithoutStoppingStartUp)
{
    // Has to come before start(), which reads the folder: three files then stand against a limit
    // of 2.
    setMaxUserPresets(2);
    writeUserFile("A", "000000000000000000000000000000a1", 1000);
    writeUserFile("B", "000000000000000000000000000000a2", 1001);
    writeUserFile("C", "000000000000000000000000000000a3", 1002);
    EXPECT_NO_THROW(start());
    EXPECT_TRUE(takeError(405));
    EXPECT_TRUE(m_handler->getPresets(PresetType::User).empty());
    EXPECT_EQ(m_handler->getPresets(PresetType::Factory).size(), 8u);
}

TEST_F(KvPresetHandlerTest, RefusesAddingAndDuplicatingBeyondTheUserPresetLimit)
{
    setMaxUserPresets(1);
    start();
    KvPreset::Ptr added;
    ASSERT_EQ(m_handler->addPreset(PresetType::User, "One", added), Result::Ok);
    KvPreset::Ptr second;
    EXPECT_THROW(m_handler->addPreset(PresetType::User, "Two", second), KV::ErrorHandling::KvError);
    EXPECT_TRUE(takeError(405));
    KvPreset::Ptr duplicate;
    // A copy counts against the limit like a new preset: with a limit of 1 and "One" stored, there
    // is no room for it.
    EXPECT_THROW(m_handler->duplicatePreset(added, duplicate), KV::ErrorHandling::KvError);
    EXPECT_TRUE(takeError(405));
    EXPECT_EQ(m_handler->getPresets(PresetType::User).size(), 1u);
}

// Every operation is written through to disk: a new handler reading the
// folder finds the same user presets in the same order.
TEST_F(KvPresetHandlerTest, OperationsArePersistedAndReloadedInTheSameOrder)
{
    // Positions through the test: A, B and C get 1000, 1001 and 1002, and the copy of A follows at
    // 1003. Deleting B leaves 1000, 1002 and 1003 in use, and the gap at 1001 is not closed.
    start();
    KvPreset::Ptr a, b, c;
    ASSERT_EQ(m_handler->addPreset(PresetType::User, "A", a), Result::Ok);
    ASSERT_EQ(m_handler->addPreset(PresetType::User, "B", b), Result::Ok);
    ASSERT_EQ(m_handler->addPreset(PresetType::User, "C", c), Result::Ok);
    KvPreset::Ptr a_copy;
    ASSERT_EQ(m_handler->duplicatePreset(a, a_copy), Result::Ok);
    EXPECT_EQ(a_copy->getName(), "A Copy");
    EXPECT_EQ(m_handler->deletePreset(b), Result::Ok);

    {
        KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
        auto renamed = c->clone(CloneType::Copy);
        renamed->setName("C renamed");
        renamed->setDescription("about C");
        // Must have no effect: ModifyType::Metadata takes over name and description, while the
        // position changes through changePosition. Were the 5 adopted, it would turn up among the
        // expected positions below.
        renamed->setPositionIndex(5);
        EXPECT_EQ(m_handler->modifyPreset(renamed, ModifyType::Metadata), Result::Ok);
        EXPECT_EQ(m_handler->setDefaultPreset(a_copy), Result::Ok);
    }
    // The move hands the existing positions round instead of assigning new ones. A@1000, C@1002,
    // copy@1003 becomes copy@1000, A@1002, C@1003.
    EXPECT_EQ(m_handler->changePosition(a_copy->getId(), PositionChangeDirection::Up, 2), Result::Ok);

    // A Copy goes to the top; A and C renamed keep their order below it.
    const std::vector<std::string> expected = {"A Copy@1000", "A@1002", "C renamed@1003"};
    EXPECT_EQ(listing(*m_handler, PresetType::User), expected);
    EXPECT_EQ(find(PresetType::User, "C renamed")->getDescription(), "about C");
    // The single write comes from setDefaultPreset; adding, duplicating, renaming, deleting and
    // moving presets leave the application settings alone.
    EXPECT_EQ(m_project->application_settings_writes.load(), 1);

    restart();
    EXPECT_EQ(listing(*m_handler, PresetType::User), expected);
    EXPECT_EQ(find(PresetType::User, "C renamed")->getDescription(), "about C");
    // Counts all files whatever their extension: B's file is gone, and renaming C has not left a
    // second file behind.
    EXPECT_EQ(userPresetsFolder().findChildFiles(juce::File::findFiles, false, "*").size(), 3u);

    // The stored default reaches the new handler with the application settings.
    {
        KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
        // The stored id has not changed since the first handler set it, so no setter would
        // announce it; the notification is sent by hand to let the new handler learn the value.
        lock.getAccess().getApplicationSettings().m_general_settings.m_project_preset_id.postManualNotification(
            ChangeOptions::SendNotification, ChangeSource::Setter);
    }
    EXPECT_TRUE(find(PresetType::User, "A Copy")->isDefaultPreset());
    // The first factory preset was the fallback default and has to lose the flag once a stored
    // default is known.
    EXPECT_FALSE(m_handler->getPresets(PresetType::Factory).front()->isDefaultPreset());
}

TEST_F(KvPresetHandlerTest, FactoryPresetsAreNeitherWrittenNorDeleted)
{
    start();
    const auto factory = m_handler->getPresets(PresetType::Factory).front();
    // The refusal shows in three places: a failed check, the exception and the record 404. The
    // list must still hold all eight presets afterwards.
    KV::Test::failingCheck("deleting not supported",
                           [&] { EXPECT_THROW(m_handler->deletePreset(factory), KV::ErrorHandling::KvError); });
    EXPECT_TRUE(takeError(404));
    EXPECT_EQ(m_handler->getPresets(PresetType::Factory).size(), 8u);

    KvPreset::Ptr added;
    KV::Test::failingCheck("saving not supported", [&] {
        EXPECT_THROW(m_handler->addPreset(PresetType::Factory, "F", added), KV::ErrorHandling::KvError);
    });
    EXPECT_TRUE(takeError(402));
    // The output pointer stays empty when adding fails, so a caller never receives a preset that
    // was not stored.
    EXPECT_FALSE(added);
    EXPECT_TRUE(userPresetsFolder().findChildFiles(juce::File::findFiles, false, "*").isEmpty());
    // Messages arrive through the message loop, so it has to run for a moment before an empty
    // recorder means that nothing was posted.
    KV::Test::pumpMessageLoopFor(std::chrono::milliseconds(5));
    EXPECT_TRUE(m_recorder->seen().empty());
}

TEST_F(KvPresetHandlerTest, MovesSaveBothPresetsAndAnnounceTheNewOrder)
{
    start();
    KvPreset::Ptr a, b;
    m_handler->addPreset(PresetType::User, "A", a);
    m_handler->addPreset(PresetType::User, "B", b);
    // Discards the messages of the two additions, so that the next call returns those of the move
    // alone.
    delivered(2);

    EXPECT_EQ(m_handler->changePosition(b->getId(), PositionChangeDirection::Up, 1), Result::Ok);
    // B moves from 1001 to 1000 and A takes 1001. Both positions change, so both presets have to
    // be saved.
    EXPECT_EQ(listing(*m_handler, PresetType::User), (std::vector<std::string>{"B@1000", "A@1001"}));
    auto seen = delivered(1);
    ASSERT_EQ(seen.size(), 1u);
    // 39 is 32 + 4 + 2 + 1; the bits 1, 2 and 4 are those that adding, deleting and duplicating
    // announce on their own. The id is null because a move concerns more than one preset.
    EXPECT_EQ(seen[0].flags, 39u);
    EXPECT_TRUE(seen[0].id.isNull());

    // A preset already at the front has not moved: nothing to save, and even
    // a factory preset there raises no error.
    const auto first_factory = m_handler->getPresets(PresetType::Factory).front();
    EXPECT_EQ(m_handler->changePosition(first_factory->getId(), PositionChangeDirection::Up, 1), Result::Ok);
    // The call still announces itself once although no position changed.
    EXPECT_EQ(delivered(1).size(), 1u);

    // A real move of a factory preset cannot be written.
    KV::Test::failingCheck("saving not supported", [&] {
        // Moving down would change positions that then have to be saved, which factory presets do
        // not support. The call ends with 402 and, as checked below, posts no message.
        EXPECT_THROW(m_handler->changePosition(first_factory->getId(), PositionChangeDirection::Down, 1),
                     KV::ErrorHandling::KvError);
    });
    EXPECT_TRUE(takeError(402));
    KV::Test::pumpMessageLoopFor(std::chrono::milliseconds(5));
    EXPECT_TRUE(m_recorder->seen().empty());
}

TEST_F(KvPresetHandlerTest, ApplyingAPresetSetsTheProjectSettingsAndMetadata)
{
    KV::Test::KvLayoutSettingsChangedRecorder layout_messages;
    start();
    // Index 3 is "VMS-80 7" Single (DIN)", which is why the record layout is expected to become
    // SevenInch.
    const auto preset = m_handler->getPresets(PresetType::Factory)[3];
    {
        KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
        EXPECT_EQ(m_handler->applyPreset(preset->getId()), Result::Ok);
        const auto access = lock.getAccess();
        const auto& metadata = access.getProjectDataConst().getMetadataRefConst();
        EXPECT_EQ(metadata.m_project_preset_title.get(), preset->getName());
        EXPECT_EQ(metadata.m_project_preset_id.get(), preset->getId());
        EXPECT_EQ(access.getProjectSettingsConst().m_layout_settings.m_record_settings.m_record_layout.get(),
                  KV::Data::KvRecordLayout::SevenInch);
    }
    // Fetched again because the flags are derived anew when the project settings change. Preset 3
    // now equals the project's settings, and preset 0 differs from them.
    EXPECT_FALSE(m_handler->getPresets(PresetType::Factory)[3]->isModified());
    EXPECT_TRUE(m_handler->getPresets(PresetType::Factory)[0]->isModified());
    const auto seen = delivered(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].flags, flagsOf(PresetsChangedType::PresetApplied));
    EXPECT_EQ(seen[0].id, preset->getId());
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !layout_messages.origins().empty(); }));
    // Tells listeners where the new settings came from; applying the default preset reports a
    // different origin, ProjectFileOrDefaultPreset.
    EXPECT_EQ(layout_messages.origins().front(), KV::Data::SettingsChangeOrigin::ProjectOrPreset);

    // An id that no preset has changes nothing.
    KV::Test::KvFailedCheckRecorder checks;
    KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
    KV::Test::failingCheck("No item found",
                           [&] { EXPECT_THROW(m_handler->applyPreset(KV::Util::KvUuid()), KV::ErrorHandling::KvError); });
    EXPECT_TRUE(takeError(201));
    // The metadata still names the preset applied above, so the failed call did not get as far as
    // overwriting it.
    EXPECT_EQ(lock.getAccess().getProjectDataConst().getMetadataRefConst().m_project_preset_id.get(), preset->getId());
}

// With no stored default the first factory preset becomes the default, is
// recorded and applied; its message also says the metadata changed.
TEST_F(KvPresetHandlerTest, ApplyingTheDefaultPresetFallsBackToTheFirstFactoryPreset)
{
    KV::Test::KvLayoutSettingsChangedRecorder layout_messages;
    start();
    const auto first = m_handler->getPresets(PresetType::Factory).front();
    {
        KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
        // Does two things in turn: it stores the first factory preset's id as the default, then
        // applies that preset. The two messages checked below follow the same order.
        EXPECT_EQ(m_handler->applyDefaultPreset(), Result::Ok);
        EXPECT_EQ(lock.getAccess().getApplicationSettingsConst().m_general_settings.m_project_preset_id.get(),
                  first->getId());
    }
    // Recording the fallback as the default costs one write of the application settings; applying
    // the preset adds none.
    EXPECT_EQ(m_project->application_settings_writes.load(), 1);
    const auto seen = delivered(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].flags, flagsOf(PresetsChangedType::DefaultPresetChanged));
    // 72 is 64 + 8: the bit of an applied preset together with that of changed preset metadata,
    // sent as one message instead of two.
    EXPECT_EQ(seen[1].flags, 72u);
    EXPECT_EQ(seen[1].id, first->getId());
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !layout_messages.origins().empty(); }));
    EXPECT_EQ(layout_messages.origins().front(), KV::Data::SettingsChangeOrigin::ProjectFileOrDefaultPreset);
}

TEST_F(KvPresetHandlerTest, ModifiedFlagsFollowProjectSettingsChanges)
{
    start();
    const auto preset = m_handler->getPresets(PresetType::Factory)[1];
    {
        KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
        m_handler->applyPreset(preset->getId());
    }
    // Takes the message of applyPreset out of the recorder, so the checks below see just what the
    // two settings changes post.
    delivered(1);
    EXPECT_FALSE(find(PresetType::Factory, preset->getName())->isModified());

    // A debug-only change leaves the settings hash and so posts nothing.
    {
        KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
        auto& debug = lock.getAccess().getProjectSettings().m_debug_settings.m_debug_bypass_tracing;
        debug.set(!debug.get(), ChangeOptions::SendNotification, ChangeSource::Setter);
    }
    KV::Test::pumpMessageLoopFor(std::chrono::milliseconds(5));
    EXPECT_TRUE(m_recorder->seen().empty());

    {
        KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
        // Has to be a real change, so this relies on the applied preset having auto echo off. The
        // settings then differ from the preset's, which turns isModified() on and posts one
        // message without an id, since the flags of several presets may change.
        lock.getAccess().getProjectSettings().m_layout_settings.m_pitch_control_settings.m_auto_echo.set(
            true, ChangeOptions::SendNotification, ChangeSource::Setter);
    }
    const auto seen = delivered(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].flags, flagsOf(PresetsChangedType::PresetMetadataModified));
    EXPECT_TRUE(seen[0].id.isNull());
    EXPECT_TRUE(find(PresetType::Factory, preset->getName())->isModified());

    // Saving the current settings into the preset makes it match again.
    {
        KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
        KvPreset::Ptr user;
        // A new preset takes over the project's current settings, here with auto echo on, and
        // therefore matches at once.
        m_handler->addPreset(PresetType::User, "Mine", user);
        EXPECT_FALSE(find(PresetType::User, "Mine")->isModified());
        // Puts the project back to the factory preset's settings with auto echo off, so "Mine",
        // which still holds it on, no longer matches.
        m_handler->applyPreset(preset->getId());
        EXPECT_TRUE(find(PresetType::User, "Mine")->isModified());
        // ModifyType::Settings works in the opposite direction to applyPreset: the project's
        // current settings go into the preset, and the project stays as it is.
        EXPECT_EQ(m_handler->modifyPreset(user, ModifyType::Settings), Result::Ok);
        EXPECT_FALSE(find(PresetType::User, "Mine")->isModified());
    }
}

// A copy of the settings edited without the lock (a dialog's working copy)
// is no change of the project's: the handler leaves the project's settings
// unread, as another thread may be writing them, and announces nothing.
TEST_F(KvPresetHandlerTest, ACopyEditedWithoutTheLockLeavesTheProjectsSettingsUnread)
{
    start();
    // Whatever start-up posted is delivered and then dropped, so a message seen later can come
    // only from editing the copy.
    ASSERT_TRUE(KV::Test::deliverPosted());
    m_recorder->clear();

    KV::Data::KvProjectSettings copy;
    auto& auto_echo = copy.m_layout_settings.m_pitch_control_settings.m_auto_echo;
    // Toggling guarantees a real change whatever the initial value is, and the notification goes
    // out just as it would for the project's own settings.
    auto_echo.set(!auto_echo.get(), ChangeOptions::SendNotification, ChangeSource::Setter);
    EXPECT_TRUE(KV::Test::deliverPosted());
    EXPECT_TRUE(m_recorder->seen().empty());
}

// Which flags and id each operation announces.
TEST_F(KvPresetHandlerTest, AnnouncesEveryChangeWithItsFlags)
{
    start();
    KvPreset::Ptr added;
    m_handler->addPreset(PresetType::User, "A", added);
    KvPreset::Ptr duplicate;
    m_handler->duplicatePreset(added, duplicate);
    {
        KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
        // The preset is handed back unchanged, yet the message is still sent: it follows from the
        // call, not from a comparison of old and new values.
        m_handler->modifyPreset(added, ModifyType::Metadata);
        m_handler->setDefaultPreset(added);
        m_handler->applyPreset(added->getId());
    }
    m_handler->changePosition(added->getId(), PositionChangeDirection::Down, 1);
    m_handler->deletePreset(duplicate);
    // Entering the state posts a message of its own, the last {8, none} in the table.
    m_handler->StateEntry(StateMachineClient::StateId::DiscLayout, nullptr);

    struct Expected
    {
        std::uint32_t flags;
        KV::Util::KvUuid id;
    };
    const KV::Util::KvUuid none = KV::Util::KvUuid::null();
    // In the order of the calls above: add, duplicate, modify metadata, set default, apply, move,
    // delete, enter state. Swapping two calls means swapping their rows.
    const std::vector<Expected> expected = {
        {1, added->getId()}, {4, duplicate->getId()}, {8, none},  {16, added->getId()},
        {64, added->getId()}, {39, none},             {2, duplicate->getId()}, {8, none},
    };
    // Messages are collected once at the end; they have been queuing since the first call, so this
    // also checks that they arrive in the order of posting.
    const auto seen = delivered(expected.size());
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(seen[i].flags, expected[i].flags) << i;
        EXPECT_EQ(seen[i].id, expected[i].id) << i;
    }
}
} // namespace
