/*
 * Runs new, load, save and side-switch events through the project state machine and checks what
 * each leaves behind: project data, state flags, side index, working and process directories,
 * saved bundles, announced events and messages to the user. The fixture owns the environment; its
 * helpers post an event and return at once, so a test calls settle() before it looks at results.
 * Settling waits for the state machine first and the message loop second, because the actions
 * queue messages. State is read under the project data lock and handed out as copies. The failure
 * tests take a state or a file's bytes beforehand, provoke the failure and compare afterwards.
 */
#include "KvProjectHandlingTestEnvironment.h"

#include <juce_cryptography/juce_cryptography.h>

#include "Components/ProjectData/ProjectSettings/KvLatheModel.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Serialization/KvProjectDataSerializer.h"
#include "Components/ProjectHandling/KvProjectProcessing.h"
#include "Infrastructure/StateMachine/KvEventSwitchCurrentSide.h"
#include "Infrastructure/Threading/KvSynchronizationId.h"
#include "Source/Components/FileHandlers/ProjectFiles/KvMasterFileDamages.h"
#include "Source/Components/ProjectHandling/KvAnnouncedMessages.h"
#include "Source/Components/ProjectHandling/KvProjectHandlingTestCodes.h"
#include "Source/Components/ProjectHandling/KvUserInteractionTestDouble.h"
#include "Support/KvBoundedThread.h"
#include "Support/KvPrivateMountNamespace.h"
#include "Utilities/FinalAction.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using namespace KV::Test;
using KV::ProjectHandling::KvEventLoadProject;
using KV::ProjectHandling::KvEventNewProject;
using KV::ProjectHandling::KvEventSaveProject;
using KV::ProjectHandling::KvProjectState;
using KV::Threading::SynchronizationId;

using namespace KV::Test::StateFlags;

// Joins the raw float bytes channel after channel and hashes them, so equality means bit-identical
// samples; 0.0 and -0.0 would give different hashes.
juce::String hashOf(const KV::Data::KvStereoBuffer& buffer)
{
    juce::MemoryBlock bytes;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        bytes.append(buffer.getReadPointer(channel), sizeof(float) * static_cast<std::size_t>(buffer.getNumSamples()));
    // A buffer without channels or samples gives an empty string instead of the MD5 of no bytes,
    // so in a failure message missing audio can be told from different audio.
    return bytes.isEmpty() ? juce::String() : juce::MD5(bytes).toHexString();
}

// Everything of the open project that a user, the audio or a later save sees.
struct KvOpenProject
{
    // The records as their documents: project settings, metadata, sides, application settings.
    std::vector<std::string> documents;
    // Per track, its audio, and its stretch read again from its master file.
    std::vector<juce::String> audio;
    // Filled in the same loop as audio, one entry each per track, so the same index names the same
    // track in both lists.
    std::vector<juce::String> master_reads;
    // Kept apart from the file list, which holds paths relative to it: a moved directory then
    // shows up as one difference and not as one for each file.
    juce::File working_directory;
    // Every file below the working directory with the MD5 of its content.
    std::vector<std::pair<juce::String, juce::String>> files;
    juce::File project_file;
    std::uint32_t flags = 0;
    double sample_rate = 0.0;
    int side_index = -1;
    // The current directory of the whole process, which a successful save or load moves to the
    // folder of the bundle.
    juce::File process_directory;
};

// Uses EXPECT throughout, so one failed comparison does not hide the others and a single run shows
// everything that changed. The snapshot under test comes first, the reference second.
void expectSameProject(const KvOpenProject& after, const KvOpenProject& before)
{
    EXPECT_EQ(after.documents, before.documents);
    EXPECT_EQ(after.audio, before.audio);
    EXPECT_EQ(after.master_reads, before.master_reads);
    // Compares the later snapshot with itself, not with the earlier one. It holds only for
    // snapshots taken while the tracks have their audio in memory, so a test loads its project
    // back from the bundle before it takes the reference.
    EXPECT_EQ(after.master_reads, after.audio) << "the master files still hold the tracks' audio";
    EXPECT_EQ(after.working_directory, before.working_directory);
    EXPECT_EQ(after.files, before.files);
    EXPECT_EQ(after.project_file, before.project_file);
    EXPECT_EQ(after.flags, before.flags);
    EXPECT_EQ(after.sample_rate, before.sample_rate);
    EXPECT_EQ(after.side_index, before.side_index);
    EXPECT_EQ(after.process_directory, before.process_directory);
}

// New, load and save as the state machine runs them, on the real stack.
class KvProjectProcessingTest : public ::testing::Test
{
protected:
    // The order matters: the first project is made and the messages it queued are handled before
    // the event list is emptied. Otherwise start-up events could land in the lists that the tests
    // compare exactly.
    void SetUp() override
    {
        ASSERT_TRUE(m_env.isReady());
        ASSERT_TRUE(m_env.startFirstProject());
        ASSERT_TRUE(flushMessageLoop());
        m_env.events().clear();
    }

    // Runs everything queued on the message loop so far.
    static bool flushMessageLoop()
    {
        // Shared with the queued callback, because the pump can give up before the callback has
        // run. The callback then still writes to a live flag and not to a dead local of this
        // function.
        auto ran = std::make_shared<std::atomic<bool>>(false);
        // The callback is queued behind everything already waiting, so once it has run, the
        // earlier messages have run too. Messages which those post in their turn may still be
        // pending.
        juce::MessageManager::callAsync([ran] { *ran = true; });
        return pumpMessageLoopUntil([ran] { return ran->load(); });
    }

    // Waits for the state machine before the message loop, since a running action can still queue
    // messages. If the machine does not become idle in time, the flush is skipped and the result
    // is false.
    bool settle() { return m_env.waitUntilIdle() && flushMessageLoop(); }

    // Returns as soon as the event is posted; the save itself is finished only after settle(). The
    // event is returned so that a test can check that its synchronization was signalled, also when
    // the save fails. A default-constructed File asks for a save to the project's own bundle.
    std::shared_ptr<KvEventSaveProject> save(const juce::File& file)
    {
        auto event = std::make_shared<KvEventSaveProject>(file, SynchronizationId::SaveProject);
        m_env.post(event);
        return event;
    }
    // Like save(), this only posts. Nothing about the outcome may be read before settle(), and the
    // returned event shows whether waiters were released.
    std::shared_ptr<KvEventLoadProject> load(const juce::File& file)
    {
        auto event = std::make_shared<KvEventLoadProject>(file, SynchronizationId::LoadProject);
        m_env.post(event);
        return event;
    }
    void newProject() { m_env.post(std::make_shared<KvEventNewProject>()); }

    std::uint32_t flags() { return m_env.state().getFlags(); }
    // Counts under a read lock and returns a plain number, so the caller holds no lock afterwards.
    int sides()
    {
        const KvMessageThreadLock lock(KV::ProjectHandling::AccessType::Read, KV_SOURCE_LOCATION);
        return lock.getAccess().getProjectDataConst().getNumSides();
    }
    // Per side, the master name and sample count of each track.
    std::vector<std::vector<std::pair<juce::String, int>>> tracks()
    {
        // Held until the result is complete, because the loops walk references into the project
        // data. The result contains copies, which stay valid after a later load or new project
        // replaces the data.
        const KvMessageThreadLock lock(KV::ProjectHandling::AccessType::Read, KV_SOURCE_LOCATION);
        std::vector<std::vector<std::pair<juce::String, int>>> result;
        for (const auto& side : lock.getAccess().getProjectDataConst().getSidesRefConst())
        {
            // Added before the tracks are looked at, so a side without tracks still has an entry.
            // A new project with its one empty side therefore gives a list holding one empty list.
            result.emplace_back();
            for (const auto& track : side.getTracksRefConst())
                result.back().emplace_back(track.getMasterFileName(), track.getSampleCount());
        }
        return result;
    }
    // Takes the snapshot in two stages: documents and audio under the lock, then, with the lock
    // released, the files, the handler's state and the flags. Call it only after settle(), or an
    // action still running could change the project between the two stages.
    KvOpenProject openProject()
    {
        using KV::Data::KvProjectDataSerializer;
        KvOpenProject open;
        // Each snapshot writes to the same four names in this folder, so the texts are read into
        // strings before returning. Keeping only the paths would make two snapshots compare equal
        // by referring to the same files.
        const juce::File folder = m_env.home().getChildFile("documents_of_the_open_project");
        folder.createDirectory();
        const auto path = [&folder](const char* name) { return folder.getChildFile(name).getFullPathName().toStdString(); };
        {
            // Write access goes with the non-const getProjectData(), whose metadata and sides are
            // handed to the serializer; the plain read helpers use getProjectDataConst() under a
            // read lock. The scope ends before the handler and the flags are asked.
            const KvMessageThreadLock lock(KV::ProjectHandling::AccessType::Write, KV_SOURCE_LOCATION);
            const auto access = lock.getAccess();
            auto& project = access.getProjectData();
            // Serializing the records compares them through their own documents, so a field that
            // is written to a document takes part in the comparison without being listed here.
            KvProjectDataSerializer(path("settings.json"), 200).saveProjectSettings(access.getProjectSettings());
            KvProjectDataSerializer(path("metadata.json"), 200).saveMetadata(project.getMetadataRef());
            KvProjectDataSerializer(path("data.json"), 200).saveSides(project.getSidesRef());
            KvProjectDataSerializer(path("app_settings.json"), 200).saveApplicationSettings(access.getApplicationSettings());
            for (const auto& side : project.getSidesRefConst())
                for (const auto& track : side.getTracksRefConst())
                {
                    open.audio.push_back(hashOf(track.getAudioBufferRefConst()));
                    // A separate track with the same master file, start and length. Reading
                    // through it checks the file on disk without overwriting the audio of the open
                    // track, which would hide a difference between the two.
                    KV::Data::KvTrack again(track.getMasterFileName(), {}, track.getStartSample(), track.getSampleCount());
                    again.readMasterFile();
                    open.master_reads.push_back(hashOf(again.getAudioBufferRefConst()));
                }
        }
        // The fixed order gives each document the same index in each snapshot, so the vectors can
        // be compared directly.
        for (const char* name : {"settings.json", "metadata.json", "data.json", "app_settings.json"})
            open.documents.push_back(folder.getChildFile(name).loadFileAsString().toStdString());
        open.working_directory = m_env.handler().getWorkingDirectory();
        auto files = open.working_directory.findChildFiles(juce::File::findFiles, true, "*");
        // The order in which a directory is listed is not guaranteed. Without sorting, two
        // snapshots of the same files could differ.
        files.sort();
        for (const auto& file : files)
            open.files.emplace_back(file.getRelativePathFrom(open.working_directory), juce::MD5(file).toHexString());
        open.project_file = m_env.handler().getProjectFile();
        open.flags = flags();
        open.sample_rate = KV::Audio::KvSampleRateHandler::getSampleRate();
        open.side_index = m_env.handler().getCurrentSideIndex();
        open.process_directory = juce::File::getCurrentWorkingDirectory();
        return open;
    }

    // Stands in for a layout by writing the value straight into the side's metadata. The side must
    // exist already, so tracks are added first.
    void setUsedCapacity(int side, double value)
    {
        const KvMessageThreadLock lock(KV::ProjectHandling::AccessType::Write, KV_SOURCE_LOCATION);
        lock.getAccess().getProjectData().getSideRef(side).getMetadataRef().m_used_capacity = value;
    }

    // A saved bundle of two sides: two tracks on A, one on B.
    juce::File makeSavedProject(const juce::String& name = "project.groove")
    {
        // Goes through a real save, so the project stays open with its bundle on disk and its
        // members in the working directory. Sample counts differ per track (4410, 2205, 1000), so
        // swapped tracks or lengths show up in a comparison.
        m_env.addTrack(0, "master0001", "One", 4410);
        m_env.addTrack(0, "master0002", "Two", 2205);
        m_env.addTrack(1, "master0003", "Three", 1000);
        const juce::File file = m_env.home().getChildFile(name);
        save(file);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(settle());
        EXPECT_TRUE(file.existsAsFile());
        return file;
    }

    // GoogleTest builds a new fixture object for each test, so each one starts with its own
    // environment.
    KvProjectHandlingTestEnvironment m_env;
};

// SetUp() has already run the start-up, so the body only checks what that left. The preset count
// of 1 is the base for the test that counts applications after a failure.
TEST_F(KvProjectProcessingTest, StartUpMakesANewProject)
{
    EXPECT_EQ(sides(), 1);
    EXPECT_EQ(m_env.handler().getCurrentSideIndex(), 0);
    EXPECT_EQ(flags(), T | S);
    EXPECT_TRUE(m_env.handler().getProjectFileName().isEmpty());
    const juce::File working = m_env.handler().getWorkingDirectory();
    EXPECT_TRUE(working.isDirectory());
    EXPECT_TRUE(working.findChildFiles(juce::File::findFilesAndDirectories, true).isEmpty());
    EXPECT_EQ(m_env.presets().defaultApplied(), 1);
    // Checks that the default preset was applied while the project lock was held, so no other
    // thread can see the new project half set up.
    EXPECT_TRUE(m_env.presets().wasLockHeldWhenApplied());
}

// Starts from a project as unlike a new one as possible: several sides, tracks, the last side
// selected and changes not saved.
TEST_F(KvProjectProcessingTest, NewProjectReplacesTheProjectAndEndsOnce)
{
    m_env.addTrack(0, "master0001", "One", 4410);
    m_env.addTrack(2, "master0002", "Two", 4410);
    // Index 2 names a side that no longer exists once the new project has its one side, so the
    // action has to bring the index back to 0.
    m_env.handler().setCurrentSideIndex(2);
    // With the flag gone, the final flags can match those after start-up only through what the new
    // project does, not because nothing touched them.
    m_env.state().removeFlag(ProjectStateFlags::IsSaved);
    // Remembered now, because afterwards the handler names the new directory and the removal of
    // the old one could not be checked.
    const juce::File old_working = m_env.handler().getWorkingDirectory();

    newProject();
    ASSERT_TRUE(settle());

    // Comparing the whole list, and not just looking for the end event, also catches a second end
    // or an unexpected extra event.
    EXPECT_EQ(m_env.events().events(), (std::vector<EventId>{EventId::NewProject, EventId::ProjectProcessingDidFinish}));
    EXPECT_EQ(sides(), 1);
    EXPECT_EQ(tracks(), (std::vector<std::vector<std::pair<juce::String, int>>>{{}}));
    EXPECT_EQ(m_env.handler().getCurrentSideIndex(), 0);
    EXPECT_EQ(flags(), T | S);
    EXPECT_FALSE(old_working.exists());
    EXPECT_TRUE(m_env.handler().getWorkingDirectory().isDirectory());
}

// Replaces the project and moves the process directory between save and load. The checks after the
// load can then pass only if the load itself restored tracks, directory and file name.
TEST_F(KvProjectProcessingTest, SavedProjectLoadsBackWithItsTracks)
{
    const juce::File file = makeSavedProject();
    EXPECT_EQ(flags(), S);
    EXPECT_EQ(juce::File::getCurrentWorkingDirectory(), m_env.home());
    EXPECT_EQ(m_env.handler().getProjectFileName(), "project.groove");
    const auto saved_tracks = tracks();

    newProject();
    ASSERT_TRUE(settle());
    ASSERT_EQ(sides(), 1);
    // The save had already set the process directory to the bundle's folder. Moved away here, it
    // must be set again by the load for the later check to hold.
    juce::File::getSpecialLocation(juce::File::tempDirectory).setAsCurrentWorkingDirectory();

    // Drops the events of the save and the new project, so the list below holds those of the load
    // alone.
    m_env.events().clear();
    const auto event = load(file);
    ASSERT_TRUE(settle());

    EXPECT_EQ(m_env.events().events(), (std::vector<EventId>{EventId::LoadProject, EventId::ProjectProcessingDidFinish}));
    EXPECT_TRUE(event->getSynchronization().isSignalled());
    EXPECT_EQ(tracks(), saved_tracks);
    EXPECT_EQ(flags(), S | Tracks);
    EXPECT_EQ(juce::File::getCurrentWorkingDirectory(), m_env.home());
    EXPECT_EQ(m_env.handler().getProjectFileName(), "project.groove");
}

// The first side's stored capacity decides: a value other than 0.0 means a groove is asked for
// again after the load. The case of -0.0003 would fail if the decision were made with a
// greater-than-zero test.
TEST_F(KvProjectProcessingTest, OnlyTheFirstSidesUsedCapacityAsksForTheGrooveAfterALoad)
{
    struct Case
    {
        const char* name;
        double side_a;
        double side_b;
        // How many GenerateGroove events must follow the load.
        int groove_requests;
    };
    // A program shorter than the lead-in's pitch ramp ends outside the
    // lead-in's nominal end: its layout leaves the capacity a little below 0.
    const std::vector<Case> cases{{"not laid out", 0.0, 0.0, 0},
                                  {"first side laid out", 0.4, 0.0, 1},
                                  {"first side's short program laid out", -0.0003, 0.0, 1},
                                  {"only the second side", 0.0, 0.4, 0}};
    for (const auto& c : cases)
    {
        // Each case begins with a new project, so sides, tracks and capacities of the case before
        // do not carry over.
        newProject();
        ASSERT_TRUE(settle()) << c.name;
        m_env.addTrack(0, "master0001", "One", 4410);
        m_env.addTrack(1, "master0002", "Two", 4410);
        setUsedCapacity(0, c.side_a);
        setUsedCapacity(1, c.side_b);
        // The names follow from the case: capacity_0a, capacity_1a, capacity_1a again and
        // capacity_0b. The third case writes over the second one's bundle and then loads what it
        // has just saved.
        const juce::File file = m_env.home().getChildFile(juce::String("capacity_") + juce::String(c.groove_requests)
                                                          + juce::String(c.side_b > 0 ? "b" : "a") + ".groove");
        save(file);
        ASSERT_TRUE(settle()) << c.name;

        m_env.events().clear();
        load(file);
        ASSERT_TRUE(settle()) << c.name;
        const auto events = m_env.events().events();
        // Must be an ASSERT, since the next line indexes the second event.
        ASSERT_GE(events.size(), 2u) << c.name;
        // The end of the load comes directly after its start, and a groove request follows only
        // then, so the request works on the loaded project.
        EXPECT_EQ(events[1], EventId::ProjectProcessingDidFinish) << c.name;
        EXPECT_EQ(std::count(events.begin(), events.end(), EventId::GenerateGroove), c.groove_requests) << c.name;
        if (c.groove_requests > 0)
        {
            EXPECT_EQ(events[2], EventId::GenerateGroove) << c.name;
        }
    }
}

// Builds four unusable bundles and names one missing file, opens a healthy project, and tries each
// in turn. After each try the whole snapshot must equal the one taken before the first.
TEST_F(KvProjectProcessingTest, AFailedOpenLeavesTheOpenProjectAsItWas)
{
    // Another project, at another rate, whose bundle is spoilt below: two
    // sides, the last track read last.
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(48000.0));
    m_env.addTrack(0, "othermaster01", "Other One", 3000);
    m_env.addTrack(1, "othermaster02", "Other Two", 2000);
    m_env.addTrack(1, "othermaster03", "Other Last", 1500);
    const juce::File other = m_env.home().getChildFile("other.groove");
    save(other);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(other.existsAsFile());
    // The same bundle, but the last track's master file is shorter than the
    // track; and the same, but the first track of side B longer than a side
    // holds (the last one fits).
    const juce::File late = m_env.home().getChildFile("fails_in_the_last_track.groove");
    const juce::File too_long = m_env.home().getChildFile("a_track_longer_than_a_side.groove");
    {
        const juce::File short_master = m_env.home().getChildFile("short_master");
        // A readable master of 1000 samples for a track that needs 1500, so the failure comes only
        // when the last track's audio is checked, after everything before it was fine.
        ASSERT_TRUE(m_env.writeMasterFile("shortmaster", 1000).moveFileTo(short_master));
        const juce::File long_document = m_env.home().getChildFile("long_document");
        // After the save the working directory still holds the members of the other project, and
        // both spoilt bundles are built from them.
        const juce::File other_working = m_env.handler().getWorkingDirectory();
        const juce::String document = other_working.getChildFile("data.json").loadFileAsString();
        // Guards the replacement below: were the number written differently, nothing would be
        // replaced and the bundle would load without an error.
        ASSERT_TRUE(document.contains("\"SampleCount\": 2000"));
        // 2147483647 is the largest signed 32-bit value and exactly what a side may hold. With the
        // 1500 samples of the last track the side needs 2147485147, which is over the limit and
        // does not fit into 32 bits.
        ASSERT_TRUE(long_document.replaceWithText(document.replace("\"SampleCount\": 2000", "\"SampleCount\": 2147483647")));
        // Each pass swaps one member and copies the others unchanged, so the bundle has one thing
        // wrong and the expected error can come from nowhere else.
        for (const auto& [bundle, member, replacement] :
             {std::make_tuple(late, juce::String("othermaster03"), short_master),
              std::make_tuple(too_long, juce::String("data.json"), long_document)})
        {
            // The replacement is stored under the name of the member it replaces, so the bundle's
            // list of members looks intact. The level 0 stores the bytes without compression.
            juce::ZipFile::Builder builder;
            for (const auto& file : other_working.findChildFiles(juce::File::findFiles, false, "*"))
                builder.addFile(file.getFileName() == member ? replacement : file, 0, file.getFileName());
            juce::FileOutputStream stream(bundle);
            ASSERT_TRUE(stream.openedOk() && builder.writeToStream(stream, nullptr));
        }
    }
    juce::MemoryBlock other_bytes;
    ASSERT_TRUE(other.loadFileAsData(other_bytes));
    const juce::File truncated = m_env.home().getChildFile("truncated.groove");
    // A zip keeps its directory at the end, so the first half still begins like a bundle but has
    // lost the list of its members.
    ASSERT_TRUE(truncated.replaceWithData(other_bytes.getData(), other_bytes.getSize() / 2));
    const juce::File not_a_bundle = m_env.home().getChildFile("broken.groove");
    ASSERT_TRUE(not_a_bundle.replaceWithText("this is not a zip bundle"));

    // The open project: saved, loaded back with its audio, on its second side.
    newProject();
    ASSERT_TRUE(settle());
    // Set after the new project and before the save, so the open project's own bundle carries
    // 44100 and loading it back does not bring 48000 again.
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(44100.0));
    const juce::File file = makeSavedProject();
    load(file);
    ASSERT_TRUE(settle());
    // The second side is selected because a failed load that reset the index to 0 would go
    // unnoticed with the first side.
    m_env.handler().setCurrentSideIndex(1);
    const KvOpenProject before = openProject();
    // These are conditions for the comparisons below: without three tracks and the expected flags
    // and rate, an unchanged snapshot would prove little.
    ASSERT_EQ(before.flags, S | Tracks);
    ASSERT_EQ(before.audio.size(), 3u);
    ASSERT_EQ(before.sample_rate, 44100.0);

    KV::Test::KvAnnouncedErrors errors;
    // Created after the rate changes of the preparation have settled. It is not cleared between
    // the cases, so the count of 0 covers all loads up to that point.
    KV::Test::KvAnnouncedSampleRates rates;
    struct Case
    {
        const char* what;
        juce::File bundle;
        int error_code;
        const char* named; // a text of the error
        const char* detail = ""; // a text of its additional text
    };
    // Ordered from bundles that cannot be opened at all to ones that fail while their content is
    // read. The longer texts pin the side, the track and the numbers that the user is shown.
    const Case cases[] = {
        {"not a zip", not_a_bundle, KV::Test::FileCorrupt, "broken.groove"},
        {"missing file", m_env.home().getChildFile("missing.groove"), KV::Test::FileNotFound, "missing.groove"},
        {"truncated bundle", truncated, KV::Test::FileCorrupt, "truncated.groove"},
        {"fails in the last track", late, TrackMasterFileUnreadable,
         "the master file of track \"Other Last\" on side B (the project's copy of its audio) cannot be used: it "
         "holds 1000 samples, and the track needs 1500."},
        {"a track longer than a side", too_long, ParsingFailed,
         "a_track_longer_than_a_side.groove cannot be read. Side B, track 1 \"Other Two\": the sample count is "
         "2147483647, and with it the tracks of the side take 2147485147 samples; a side holds at most 2147483647 "
         "samples. Nothing was changed.",
         "data.json: Side B, track 1 \"Other Two\": the sample count is 2147483647"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        errors.clear();
        m_env.events().clear();
        // For the missing file this read fails and the block stays empty. The comparison after the
        // save then shows that no content was put at that path either.
        juce::MemoryBlock bundle_before;
        c.bundle.loadFileAsData(bundle_before);

        const auto event = load(c.bundle);
        ASSERT_TRUE(settle());
        // The error reaches the listener over the message loop and is waited for separately.
        // ASSERT is needed, because the lines below use the found error without checking it for
        // null.
        ASSERT_TRUE(pumpMessageLoopUntil([&] { return errors.find(c.error_code) != nullptr; }));

        EXPECT_TRUE(juce::String(errors.find(c.error_code)->getPublicText()).contains(c.named))
            << errors.find(c.error_code)->getPublicText();
        EXPECT_TRUE(juce::String(errors.find(c.error_code)->getAdditionalText()).contains(c.detail))
            << errors.find(c.error_code)->getAdditionalText();
        EXPECT_EQ(m_env.events().events(), (std::vector<EventId>{EventId::LoadProject, EventId::ProjectProcessingDidFinish}));
        EXPECT_TRUE(event->getSynchronization().isSignalled());
        // Compared with the same reference in each case. From the second case on this also covers
        // the save at the end of the case before, which must leave the project unchanged too.
        expectSameProject(openProject(), before);
        EXPECT_EQ(rates.count(), 0) << "the project's rate never changed, not even for a while";

        // Saved again, the open project goes to its own bundle, never over the one that failed.
        save(juce::File());
        ASSERT_TRUE(settle());
        juce::MemoryBlock bundle_after;
        c.bundle.loadFileAsData(bundle_after);
        EXPECT_TRUE(bundle_after == bundle_before);
        // The bundle of the failed load must not have become the project's file; if it had, the
        // save just made would have gone there.
        EXPECT_EQ(m_env.handler().getProjectFile(), file);
    }

    // The project saved after the failures is the one that was open.
    load(file);
    ASSERT_TRUE(settle());
    // Selects the same side as in the reference, so that both snapshots are taken in the same
    // situation.
    m_env.handler().setCurrentSideIndex(1);
    // Only documents and audio are compared here, since a successful load gives the project a new
    // working directory.
    const KvOpenProject reloaded = openProject();
    EXPECT_EQ(reloaded.documents, before.documents);
    EXPECT_EQ(reloaded.audio, before.audio);
}

// A setting whose value in the file is not one the setting offers (a lathe
// the dialog does not list, a name of no record layout) is not taken: the
// project opens with the setting's own value, and the user is told the
// setting, the value in the file, what it offers and what it holds now.
TEST_F(KvProjectProcessingTest, ASettingTheFileHoldsAValueNotOfferedOfIsReplacedAndTheUserIsTold)
{
    const auto user = std::make_shared<KV::Test::KvUserInteractionTestDouble>();
    // The user interaction is global, so the previous one is kept and put back. The final action
    // does this on leaving the test, also when an ASSERT returns early.
    const auto previous_user = KV::UI::KvIUserInteraction::setUserInteraction(user);
    const auto restore_user = Orlisk::Lib::Util::finally([&previous_user]
                                                         { KV::UI::KvIUserInteraction::setUserInteraction(previous_user); });
    const juce::File file = makeSavedProject();
    // The saved project's members, kept: an open replaces the working directory.
    const juce::File members = m_env.home().getChildFile("members");
    // The cases build their bundles from this copy, so they do not depend on which project is open
    // at the time.
    ASSERT_TRUE(m_env.handler().getWorkingDirectory().copyDirectoryTo(members));
    const juce::String settings = members.getChildFile("settings.json").loadFileAsString();

    // One setting to spoil: the member as the healthy file holds it, the value put in its place,
    // and the three texts the message must contain.
    struct Case
    {
        const char* what;
        const char* member;
        const char* in_file;
        // As the settings dialogs show them.
        const char* setting;
        const char* offered;
        const char* now;
    };
    // Both healthy values equal the ones the settings fall back to, VMS80 and TwelveInch. The
    // texts are spelled as shown to the user, not as in the file.
    const Case cases[] = {
        {"lathe not offered", "\"LatheModel\": \"VMS80\"", "Vantrel", "Lathe Emulation",
         "Neumann VMS 80, Neumann VMS 66/70 [experimental]", "Neumann VMS 80"},
        {"no name of a record layout", "\"RecordLayout\": \"TwelveInch\"", "Huge", "Record Layout",
         "7\u2033 / 17 cm, 10\u2033 / 25 cm, 12\u2033 / 30 cm, Custom", "12\u2033 / 30 cm"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // If the saved document no longer held this text, the replacement would do nothing and the
        // case would load a healthy file.
        ASSERT_TRUE(settings.contains(c.member));
        const juce::String member(c.member);
        // Keeps the member up to and including the colon and puts the new value behind it:
        // "LatheModel": "VMS80" becomes "LatheModel": "Vantrel". The rest of the document stays as
        // saved.
        const juce::String changed =
            settings.replace(member, member.upToFirstOccurrenceOf(":", true, false) + " \"" + c.in_file + "\"");
        const juce::File changed_settings = m_env.home().getChildFile("changed_settings");
        ASSERT_TRUE(changed_settings.replaceWithText(changed));
        const juce::File bundle = m_env.home().getChildFile("replaced.groove");
        {
            juce::ZipFile::Builder builder;
            for (const auto& member_file : members.findChildFiles(juce::File::findFiles, false, "*"))
                builder.addFile(member_file.getFileName() == "settings.json" ? changed_settings : member_file, 0,
                                member_file.getFileName());
            // Both cases use the same file name, and a juce::FileOutputStream on an existing file
            // writes at its end. Without the deletion the second bundle would be appended to the
            // first.
            bundle.deleteFile();
            juce::FileOutputStream stream(bundle);
            ASSERT_TRUE(stream.openedOk() && builder.writeToStream(stream, nullptr));
        }
        // The test double collects messages over the whole test, so the check is that exactly one
        // was added and not that there is one in all.
        const std::size_t shown_before = user->messageTexts().size();
        m_env.events().clear();
        load(bundle);
        ASSERT_TRUE(settle());

        EXPECT_EQ(m_env.events().events(), (std::vector<EventId>{EventId::LoadProject, EventId::ProjectProcessingDidFinish}));
        EXPECT_EQ(m_env.handler().getProjectFileName(), "replaced.groove");
        const auto shown = user->messageTexts();
        ASSERT_EQ(shown.size(), shown_before + 1);
        // Both sides are decoded from UTF-8, because the texts contain inch signs outside ASCII.
        // The full text is compared, so a change of wording has to be made here too.
        EXPECT_EQ(juce::String::fromUTF8(shown.back().c_str()),
                  juce::String::fromUTF8((std::string("The file ") + bundle.getFullPathName().toStdString() +
                                          " gives the setting \"" + c.setting + "\" the value \"" + c.in_file +
                                          "\", which Kelvane does not offer (it offers " + c.offered +
                                          "). The setting is \"" + c.now + "\" now: check it before you cut.")
                                             .c_str()));
        EXPECT_EQ(user->questions().back(), "Message:Setting Replaced");
        const KvMessageThreadLock lock(KV::ProjectHandling::AccessType::Read, KV_SOURCE_LOCATION);
        // A reference into the project settings, usable only while the lock of the line before is
        // held. In the first case the model was replaced, in the second it was never spoilt; both
        // must end at VMS80.
        const auto& lathe = lock.getAccess().getProjectSettingsConst().m_layout_settings.m_lathe_settings;
        EXPECT_EQ(lathe.m_lathe_model.get(), KV::Data::KvLatheModel::VMS80);
    }

    // A file whose settings are all offered opens without a word.
    const std::size_t shown_before = user->messageTexts().size();
    // The counter-check: the unspoilt bundle must add no message, so the replacement notice does
    // not appear on each load.
    load(file);
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_env.handler().getProjectFileName(), "project.groove");
    EXPECT_EQ(user->messageTexts().size(), shown_before);
}

// The preset is applied as part of making a new project. Its failure must not keep the end event
// from being sent, or whoever waits for it would be stuck.
TEST_F(KvProjectProcessingTest, AFailingDefaultPresetStillEndsTheNewProject)
{
    // The new project ends once, the side index names the one side left, and
    // a later new project works.
    m_env.addTrack(2, "master0001", "One", 4410);
    // Side index 2 would name no side in the new project, so the index has to be corrected
    // although the preset fails.
    m_env.handler().setCurrentSideIndex(2);
    m_env.presets().failNextApplications(1);

    newProject();
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_env.events().events(), (std::vector<EventId>{EventId::NewProject, EventId::ProjectProcessingDidFinish}));
    EXPECT_EQ(sides(), 1);
    EXPECT_EQ(m_env.handler().getCurrentSideIndex(), 0);
    EXPECT_NO_THROW(m_env.handler().getCurrentSideConst());
    // The test holds no lock here. Another value would mean that the failing path had left its
    // access behind.
    EXPECT_EQ(KV::ProjectHandling::KvProjectDataLock::getCurrentAccessType(), KV::ProjectHandling::AccessType::Unknown);

    m_env.events().clear();
    newProject();
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_env.events().events(), (std::vector<EventId>{EventId::NewProject, EventId::ProjectProcessingDidFinish}));
    // Three applications: one at start-up, the one made to fail, and the one just now. A failed
    // attempt counts as well.
    EXPECT_EQ(m_env.presets().defaultApplied(), 3);
    EXPECT_EQ(flags(), T | S);
}

// Each failing save must still send its end event and release its waiters, yet leave the project
// unsaved and the process directory alone.
TEST_F(KvProjectProcessingTest, AFailedSaveNeverCountsAsSaved)
{
    // A regular file where the path needs a directory. This refuses the save whatever rights the
    // test runs with, which a write-protected folder would not do for root.
    const juce::File blocker = m_env.home().getChildFile("blocker");
    ASSERT_TRUE(blocker.replaceWithText("a file where a folder would be needed"));
    struct Case
    {
        const char* name;
        juce::File target;
    };
    // A folder that cannot be made, and the project's own bundle when there is none yet.
    const std::vector<Case> cases{{"unwritable target", blocker.getChildFile("project.groove")},
                                  {"no bundle to save to", juce::File()}};
    m_env.addTrack(0, "master0001", "One", 4410);
    for (const auto& c : cases)
    {
        // Removed anew in each case, so the flag can be present afterwards only if the failing
        // save set it.
        m_env.state().removeFlag(ProjectStateFlags::IsSaved);
        // A successful save moves the process directory to the bundle's folder; a failed one must
        // not have done so.
        const juce::File cwd = juce::File::getCurrentWorkingDirectory();
        m_env.events().clear();

        const auto event = save(c.target);
        ASSERT_TRUE(settle()) << c.name;

        EXPECT_EQ(m_env.events().events(),
                  (std::vector<EventId>{EventId::SaveProject, EventId::ProjectProcessingDidFinish}))
            << c.name;
        EXPECT_TRUE(event->getSynchronization().isSignalled()) << c.name;
        EXPECT_FALSE(m_env.state().hasFlags(ProjectStateFlags::IsSaved)) << c.name;
        // The project never got a bundle of its own, so it must still count as temporary.
        EXPECT_TRUE(m_env.state().hasFlags(ProjectStateFlags::IsTemporary)) << c.name;
        EXPECT_EQ(juce::File::getCurrentWorkingDirectory(), cwd) << c.name;
    }
}

// A save that cannot put a track's master file into the bundle as Kelvane
// wrote it (gone, not a file it can read, cut short, overwritten, not its
// own) fails as any failed save does: the user is told which track and why,
// the project stays unsaved (so quitting, a new project or an open that
// waits for the save does not carry on), and the bundle saved before keeps
// every byte; a new name gets no file. The same with the track's side in
// memory or out of it.
TEST_F(KvProjectProcessingTest, ASaveWithATracksMasterFileGoneOrChangedFailsAndKeepsTheSavedBundle)
{
    // The bundle saved here is the one whose bytes must survive; they are read once and compared
    // after each kind of damage.
    const juce::File file = makeSavedProject();
    juce::MemoryBlock before;
    ASSERT_TRUE(file.loadFileAsData(before));
    const juce::File master = m_env.handler().getWorkingDirectory().getChildFile("master0003");
    const juce::File new_name = m_env.home().getChildFile("new name.groove");
    // Track "Three": a 16-bit stereo WAV of 1000 frames.
    const KvMasterFixture fixture{1000, 4, [this] { m_env.forgetMasterFile("master0003"); }};
    KV::Test::KvAnnouncedErrors errors;
    for (const auto& damage : masterFileDamages())
        for (const bool side_in_memory : {true, false})
        {
            SCOPED_TRACE(std::string(damage.name) + (side_in_memory ? ", side in memory" : ", side out of memory"));
            // Some damages work by taking file permissions away. Where these do not bind the
            // process, as for root, the file would stay readable and the save would rightly
            // succeed.
            if (damage.needs_permissions && !permissionsHold())
                continue;
            // Track "Three", alone on side B, has its audio from the master file, which then is spoilt.
            ASSERT_TRUE(m_env.writeMasterFile("master0003", 1000).existsAsFile());
            {
                // The project lock is taken on a thread of its own and waited for with a limit, so
                // a lock that cannot be had fails the test instead of hanging it. The scope ends
                // before the file is damaged.
                KvBoundedThread writer(
                    [side_in_memory]
                    {
                        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::AccessWrite,
                                                                    KV_SOURCE_LOCATION);
                        auto& side = lock.getAccess().getProjectData().getSideRef(1);
                        // The intact file is read in both variants, and only then is the audio
                        // released if asked for. The damage therefore always happens after the
                        // track has known a good master file.
                        side.getTrackRef(0).readMasterFile();
                        if (!side_in_memory)
                            side.releaseTrackAudio();
                        // Confirms the situation the case is named after; without it both variants
                        // could test the same thing unnoticed.
                        EXPECT_EQ(side.getTrackRefConst(0).isAudioInMemory(), side_in_memory);
                    });
                ASSERT_TRUE(writer.waitFor(std::chrono::seconds(60)));
            }
            // Must come after the read above. The returned text is the reason expected in the
            // message to the user, so the wording is kept with the damage and not here.
            const std::string reason = damage.apply(master, fixture);
            // A file that is gone and one that is there but altered have different error codes,
            // and waiting for the wrong one would time out.
            const int code = damage.missing ? TrackMasterFileMissing : TrackMasterFileChanged;
            m_env.state().removeFlag(ProjectStateFlags::IsSaved);
            const juce::File cwd = juce::File::getCurrentWorkingDirectory();

            // Each damage is tried against the project's own bundle, which must not be
            // overwritten, and against a new name, which must not appear.
            for (const juce::File& target : {file, new_name})
            {
                SCOPED_TRACE(target.getFileName());
                errors.clear();
                m_env.events().clear();
                const auto event = save(target);
                ASSERT_TRUE(settle());
                // Asks again on each call, so it serves both as the condition to wait for and for
                // reading the text.
                const auto told = [&errors, code] { return errors.find(code); };
                EXPECT_TRUE(pumpMessageLoopUntil([&told] { return told() != nullptr; })) << "the user is told";
                // The wait above is an EXPECT, so the test goes on without an error having
                // arrived. The empty text then makes the checks below fail instead of reading
                // through a null pointer.
                const juce::String text = told() != nullptr ? juce::String::fromUTF8(told()->getPublicText().c_str())
                                                            : juce::String();
                for (const juce::String& named : {juce::String("\"Three\""), juce::String("side B"),
                                                  juce::String(": " + reason + "."), juce::String("add its audio file again")})
                    EXPECT_TRUE(text.contains(named)) << named << " in: " << text;
                // The user knows the track by its title and side; the name of the master file
                // means nothing outside the working directory.
                EXPECT_FALSE(text.contains(master.getFileNameWithoutExtension())) << "no internal file name in: " << text;
                EXPECT_EQ(m_env.events().events(),
                          (std::vector<EventId>{EventId::SaveProject, EventId::ProjectProcessingDidFinish}));
                EXPECT_TRUE(event->getSynchronization().isSignalled());
                EXPECT_FALSE(m_env.state().hasFlags(ProjectStateFlags::IsSaved));
                EXPECT_EQ(juce::File::getCurrentWorkingDirectory(), cwd);
                // Also after the attempt under the new name the project belongs to its old bundle,
                // so a later plain save goes there.
                EXPECT_EQ(m_env.handler().getProjectFile(), file);
            }
            // Read after both attempts, so one comparison covers the save onto the bundle and the
            // one beside it.
            juce::MemoryBlock after;
            ASSERT_TRUE(file.loadFileAsData(after));
            EXPECT_TRUE(after == before) << "the bundle saved before keeps every byte";
            EXPECT_FALSE(new_name.exists());
            ::chmod(master.getFullPathName().toRawUTF8(), 0600);
        }
}

// A save onto a full disk fails for lack of room and says so: the user is
// told that the disk is full, in which folder, and that the project file
// saved there before is kept (it keeps every byte), or, saving under a new
// name, that nothing was written (no file appears); no temporary file is
// left and the project stays unsaved. The disk is a small one of the test's
// own, filled up after a first save, so the kernel itself refuses the room.
TEST_F(KvProjectProcessingTest, ASaveOntoAFullDiskSaysSoAndKeepsTheSavedBundle)
{
    // The small disk is mounted in a mount namespace of the test's own, so the mount is not
    // visible to the rest of the system.
    KV_TEST_IN_PRIVATE_MOUNT_NAMESPACE();
    const juce::File disk = m_env.home().getChildFile("small disk");
    ASSERT_TRUE(mountSmallDisk(disk, 4 * 1024 * 1024));
    // Saved while there is still room, so that a good bundle exists on the disk before it is
    // filled.
    const juce::File file = makeSavedProject("small disk/project.groove");
    juce::MemoryBlock before;
    ASSERT_TRUE(file.loadFileAsData(before));
    // Filled but for less than the bundle needs again.
    struct statvfs room{};
    ASSERT_EQ(::statvfs(disk.getFullPathName().toRawUTF8(), &room), 0);
    // Blocks available to ordinary users times the fragment size gives bytes. Both are widened to
    // 64 bits before the multiplication, so the product cannot overflow a narrower type.
    const auto free_bytes = static_cast<std::int64_t>(room.f_bavail) * static_cast<std::int64_t>(room.f_frsize);
    // Leaves half a bundle's size free. With 1000000 bytes free and a bundle of 40000, the filler
    // takes 980000 and leaves 20000, too little for writing the bundle a second time beside the
    // first.
    const auto filler_bytes = free_bytes - static_cast<std::int64_t>(before.getSize()) / 2;
    ASSERT_GT(filler_bytes, 0);
    {
        // The scope closes the stream, which flushes what it has buffered. Only then is the
        // filler's size checked and the disk as full as calculated.
        juce::FileOutputStream filler(disk.getChildFile("filler"));
        ASSERT_TRUE(filler.openedOk());
        ASSERT_TRUE(filler.writeRepeatedByte(0, static_cast<size_t>(filler_bytes)));
    }
    ASSERT_EQ(disk.getChildFile("filler").getSize(), filler_bytes);

    const juce::File new_name = disk.getChildFile("new name.groove");
    const juce::String folder = disk.getFullPathName();
    struct Case
    {
        juce::File target;
        juce::String told;
    };
    // The two texts differ in what they promise: an existing file is kept, while under a new name
    // nothing was written. They are compared as a whole, with the folder and the full path.
    const Case cases[] = {
        {file, "The disk is full: there is no room left in the folder " + folder + " for the file " +
                   file.getFullPathName() +
                   ". The file saved there before is kept as it was. Make room on that disk, then try again."},
        {new_name, "The disk is full: there is no room left in the folder " + folder + " for the file " +
                       new_name.getFullPathName() + ". Nothing was written. Make room on that disk, then try again."},
    };
    KV::Test::KvAnnouncedErrors errors;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target.getFileName());
        errors.clear();
        m_env.events().clear();
        // Also needed in the second round, so each save starts from an unsaved project and cannot
        // pass on a leftover state.
        m_env.state().removeFlag(ProjectStateFlags::IsSaved);
        const auto event = save(c.target);
        ASSERT_TRUE(settle());
        const auto told = [&errors] { return errors.find(NoSpace); };
        EXPECT_TRUE(pumpMessageLoopUntil([&told] { return told() != nullptr; })) << "the user is told";
        EXPECT_EQ(told() != nullptr ? juce::String::fromUTF8(told()->getPublicText().c_str()) : juce::String(),
                  c.told);
        EXPECT_EQ(m_env.events().events(),
                  (std::vector<EventId>{EventId::SaveProject, EventId::ProjectProcessingDidFinish}));
        EXPECT_TRUE(event->getSynchronization().isSignalled());
        EXPECT_FALSE(m_env.state().hasFlags(ProjectStateFlags::IsSaved));
        EXPECT_EQ(m_env.handler().getProjectFile(), file);
        juce::MemoryBlock after;
        ASSERT_TRUE(file.loadFileAsData(after));
        EXPECT_TRUE(after == before) << "the bundle saved before keeps every byte";
        EXPECT_FALSE(new_name.exists());
        // Lists the top level of the disk by name. Sorting makes the comparison independent of the
        // order in which the directory is read.
        juce::StringArray entries;
        for (const auto& entry : disk.findChildFiles(juce::File::findFilesAndDirectories, false))
            entries.add(entry.getFileName());
        entries.sort(false);
        EXPECT_EQ(entries, juce::StringArray("filler", "project.groove")) << "no temporary file is left";
    }
}

// Runs the same load repeatedly, with the message loop free in even rounds and blocked in odd
// ones, and expects the same flags in each.
TEST_F(KvProjectProcessingTest, FlagsAfterALoadDoNotDependOnWhenTheMessageLoopRuns)
{
    const juce::File file = makeSavedProject();
    // The load announces its sample rate before the metadata it takes over;
    // both are announced while it runs and belong to the project being replaced.
    KV::Test::KvAnnouncedSampleRates rates;

    for (int round = 0; round < 12; ++round)
    {
        // Made here and not through load(), because the callback set below needs the event before
        // it is posted.
        const auto event = std::make_shared<KvEventLoadProject>(file, SynchronizationId::LoadProject);
        // Every other round the message loop stands still from the rate's
        // announcement until the action has set the flags, so the changes
        // announced meanwhile are handled only after it.
        const bool hold_loop = round % 2 == 1;
        // Starts at 0 and stays there if the callback does not run or its wait times out, so such
        // a round fails at the comparison below. Shared, because the callback may outlive the
        // round.
        const auto flags_when_released = std::make_shared<std::atomic<std::uint32_t>>(0);
        // Waiting inside the callback is what blocks the message loop. It ends when the load
        // signals its event, or after 60 seconds, so a load that never signals cannot hang the
        // test for good.
        rates.setOnChanged(
            [event, hold_loop, flags_when_released, &state = m_env.state()]
            {
                if (hold_loop && waitUntil([&event] { return event->getSynchronization().isSignalled(); },
                                           std::chrono::seconds(60)))
                    *flags_when_released = state.getFlags();
            });

        m_env.post(event);
        ASSERT_TRUE(settle()) << round;
        EXPECT_TRUE(event->getSynchronization().isSignalled()) << round;
        if (hold_loop)
        {
            // The flags as the action left them, read before the messages held back were handled.
            // The check after it reads them once those messages have run, and both must agree.
            EXPECT_EQ(flags_when_released->load(), S | Tracks) << round;
        }
        EXPECT_EQ(flags(), S | Tracks) << round;
    }
    // Drops the last callback, which still holds an event and a reference to the state.
    rates.setOnChanged({});
}

// A requested index is clamped to the existing sides, not refused. The track on side 2 makes sides
// 0 to 2, so 7 becomes 2 and -1 and -5 become 0.
TEST_F(KvProjectProcessingTest, SwitchCurrentSideKeepsTheIndexOnAnExistingSide)
{
    m_env.addTrack(2, "master0001", "One", 100);
    struct Case
    {
        int requested;
        int stored;
    };
    for (const auto& c : std::vector<Case>{{1, 1}, {-1, 0}, {7, 2}, {2, 2}, {-5, 0}})
    {
        m_env.post(std::make_shared<KV::StateMachine::KvEventSwitchCurrentSide>(c.requested));
        ASSERT_TRUE(settle()) << c.requested;
        EXPECT_EQ(m_env.handler().getCurrentSideIndex(), c.stored) << c.requested;
        // The event has already stored the index, so this checks the direct call: it must clamp in
        // the same way and return the index actually stored, not the one requested.
        EXPECT_EQ(m_env.handler().setCurrentSideIndex(c.requested), c.stored) << c.requested;
    }
}

} // namespace
