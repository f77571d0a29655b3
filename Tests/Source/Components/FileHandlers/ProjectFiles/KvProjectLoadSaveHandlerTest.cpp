#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>

#include "Components/FileHandlers/ProjectFiles/KvProjectFileJobs.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectLoadHandler.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectSaveHandler.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessagePosting.h"
#include "Source/Components/FileHandlers/ProjectFiles/KvProjectFilesTestSupport.h"
#include "Source/Infrastructure/ErrorHandler/KvErrorMessagesRecorder.h"
#include "Support/KvTestSupport.h"
#include "Utilities/FinalAction.h"

namespace
{
using namespace KV::Test::ProjectFileErrorCodes;
using KV::FileHandling::KvProjectFileJobs;
using KV::FileHandling::KvProjectLoadHandler;
using KV::FileHandling::KvProjectSaveHandler;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
using KV::ThreadPool::KvJobGroupId;

// Takes root's right to read any file from the calling thread alone
// (capabilities belong to each thread): a file without read permission is
// then unreadable to it, as to any other user. False when that failed.
bool dropReadingAnyFile()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
    return ::syscall(SYS_capset, &header, data) == 0;
}

// The lock the load action holds: not tied to its thread.
constexpr LockFlags load_lock = LockFlags::AccessWrite | LockFlags::NoThreadIdAccounting;

class KvProjectLoadSaveHandlerTest : public KV::Test::KvProjectFilesTest
{
protected:
    const juce::File m_bundle = m_scratch.file("bundles").getChildFile("project.groove");

    // The save as the save action makes it: on its own thread, holding no lock.
    bool save(const juce::File& file)
    {
        bool saved = false;
        runLocked(LockFlags::Unknown,
                  [&]
                  {
                      KvProjectSaveHandler handler(&m_files);
                      saved = handler.saveProjectBundle(file);
                  });
        EXPECT_EQ(KvProjectDataLock::getCurrentAccessType(), KV::ProjectHandling::AccessType::Unknown);
        return saved;
    }

    // A save expected to leave by exception before its zip job, as a refused
    // save does; `on_saving_thread` runs first on the thread that saves.
    KV::Test::KvRaisedError refusedSave(const juce::File& file, const std::function<void()>& on_saving_thread = {})
    {
        KV::Test::KvRaisedError raised;
        runLocked(LockFlags::Unknown,
                  [&]
                  {
                      if (on_saving_thread)
                          on_saving_thread();
                      KvProjectSaveHandler handler(&m_files);
                      raised = KV::Test::captureError([&] { handler.saveProjectBundle(file); });
                  });
        return raised;
    }

    // The load as the load action makes it: a new empty project, then the
    // load on its own thread under the write lock, which the load's jobs
    // share on the pool's threads.
    bool load(const juce::File& file)
    {
        m_files.resetForNewProject();
        m_handler.getProjectData().reset();
        m_handler.getProjectSettings().assignFrom(KV::Data::KvProjectSettings(),
                                                  KV::Data::SettingsChangeOrigin::NoMessage);
        bool loaded = false;
        runLocked(load_lock,
                  [&]
                  {
                      KvProjectLoadHandler handler(&m_files);
                      loaded = handler.load(file);
                  });
        return loaded;
    }

    // Every sample of every track against the generator.
    void expectTrackAudio(const std::map<std::string, int>& seeds)
    {
        for (const auto& side : m_handler.getProjectData().getSidesRefConst())
            for (const auto& track : side.getTracksRefConst())
            {
                const int seed = seeds.at(track.MasterFile.get());
                const auto& audio = track.getAudioBufferRefConst();
                ASSERT_EQ(audio.getNumSamples(), track.SampleCount.get());
                int mismatches = 0;
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < audio.getNumSamples(); ++i)
                        mismatches += audio.getSample(channel, i) != sampleAt(seed, channel, track.StartSample.get() + i);
                EXPECT_EQ(mismatches, 0) << track.MasterFile.get();
            }
    }

    void buildTwoSideProject()
    {
        buildProject({{{m1, 1, 0, 3000}, {m2, 2, 100, 2000}}, {{m1, 1, 500, 1000}}});
    }

    const juce::String m1 = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";
    const juce::String m2 = "ffeeddccbbaa99887766554433221100";
    KV::Test::KvErrorMessagesRecorder m_errors;
};

TEST_F(KvProjectLoadSaveHandlerTest, NewAddSaveLoadGivesBackEveryValueAndSample)
{
    buildTwoSideProject();
    const auto expected = documentTexts();

    ASSERT_TRUE(save(m_bundle));
    EXPECT_TRUE(m_pool.waitForGroupEnd(KvJobGroupId::SaveProjectBundle));
    EXPECT_EQ(m_files.getProjectFile(), m_bundle);

    ASSERT_TRUE(load(m_bundle));
    EXPECT_TRUE(m_pool.waitForGroupEnd(KvJobGroupId::LoadProject));
    EXPECT_EQ(documentTexts(), expected);
    expectTrackAudio({{m1.toStdString(), 1}, {m2.toStdString(), 2}});
    EXPECT_EQ(m_files.getProjectFile(), m_bundle);
    EXPECT_EQ(m_errors.reportedErrors(), 0);

    // Saved again from the loaded project, the bundle holds the same members.
    EXPECT_TRUE(save(juce::File()));
    EXPECT_EQ(KV::Test::readZipCentralDirectory(m_bundle).size(), 5u);
}

// The jobs' finished callbacks wake the waits of the save and the load: with
// an hour between the other looks, each ends as soon as its jobs have ended.
TEST_F(KvProjectLoadSaveHandlerTest, WaitsEndAsSoonAsTheirJobsReportTheirEnd)
{
    using namespace std::chrono_literals;
    KvProjectFileJobs::setPollStep(1h);
    const auto restore = Orlisk::Lib::Util::finally(
        [] { KvProjectFileJobs::setPollStep(std::chrono::milliseconds(KvProjectFileJobs::PollMilliseconds)); });

    // A flag set and notified.
    {
        std::atomic<bool> ended{false};
        std::atomic<bool> pausing{false};
        bool answer = false;
        KV::Test::KvBoundedThread waiter(
            [&]
            {
                answer = KvProjectFileJobs::waitUntil([&ended] { return ended.load(); }, KV_SOURCE_LOCATION,
                                                      [&pausing] { pausing = true; });
            });
        ASSERT_TRUE(KV::Test::waitUntil([&pausing] { return pausing.load(); }));
        ended = true;
        KvProjectFileJobs::notifyEnded();
        // A wait still pausing sleeps for an hour: tearing down would hang.
        KV::Test::exitUnless(waiter.waitFor(30s), "A project file wait");
        EXPECT_TRUE(answer);
    }

    // The save's and the load's own jobs.
    buildTwoSideProject();
    bool saved = false;
    bool loaded = false;
    {
        KV::Test::KvBoundedThread steps(
            [&]
            {
                saved = save(m_bundle);
                loaded = load(m_bundle);
            });
        KV::Test::exitUnless(steps.waitFor(30s), "A project save and load");
    }
    EXPECT_TRUE(saved);
    EXPECT_TRUE(loaded);
    expectTrackAudio({{m1.toStdString(), 1}, {m2.toStdString(), 2}});
}

TEST_F(KvProjectLoadSaveHandlerTest, FailedLoadStepsEndTheLoadWithOneReport)
{
    buildTwoSideProject();
    ASSERT_TRUE(save(m_bundle));
    ASSERT_TRUE(m_pool.waitForGroupEnd(KvJobGroupId::SaveProjectBundle));

    struct Case
    {
        const char* what;
        std::string bytes; // empty: no bundle file at all
        int code;
    };
    const Case cases[] = {
        {"bundle missing", "", FileNotFound},
        {"entry leaving the directory", KV::Test::writeZipFixture({{"../x", "x"}}), FileCorrupt},
        {"member missing", KV::Test::writeZipFixture({{"settings.json", "{}"}}), FileCorrupt},
        {"side document broken", KV::Test::writeZipFixture({{"settings.json", "{}"}, {"metadata.json", "{}"}, {"data.json", "{"}}),
         ParsingFailed},
    };
    int group_ends = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const juce::File bundle = m_scratch.file("bad.groove");
        bundle.deleteFile();
        if (!c.bytes.empty())
            KV::Test::writeBytes(bundle, c.bytes);
        const auto reported_before = m_errors.seen().size();

        EXPECT_FALSE(load(bundle));
        ASSERT_TRUE(m_pool.waitForGroupEnd(KvJobGroupId::LoadProject, ++group_ends));

        // The group's end comes after every report of its jobs.
        std::vector<int> codes;
        const auto seen = m_errors.seen();
        for (std::size_t i = reported_before; i < seen.size(); ++i)
            if (seen[i].id == KV::Messaging::KvMessageId::ErrorOccurred)
                codes.push_back(seen[i].error_code);
        ASSERT_EQ(codes.size(), 1u) << "one report, not two";
        if (c.code != -1)
        {
            EXPECT_EQ(codes[0], c.code);
        }
        EXPECT_EQ(m_handler.getProjectData().getMetadataRef().getTitle(), KV::Data::KvProjectMetadata().getTitle());
    }
}

// The load waits for its steps' finished callbacks; a refused or stopped job
// must end the wait too, however fast its group came and went.
TEST_F(KvProjectLoadSaveHandlerTest, LoadEndsWhenItsJobsAreRefusedOrCancelled)
{
    buildTwoSideProject();
    ASSERT_TRUE(save(m_bundle));
    ASSERT_TRUE(m_pool.waitForGroupEnd(KvJobGroupId::SaveProjectBundle));

    // Refused: the pool deletes jobs of the group as they are added.
    m_pool.pool().inhibitJobGroupStart({KvJobGroupId::LoadProject}, true);
    EXPECT_FALSE(load(m_bundle));
    m_pool.pool().uninhibitJobGroupStart({KvJobGroupId::LoadProject}, true);

    // Cancelled: the jobs are held back, then the group is stopped.
    m_pool.pool().inhibitJobGroupStart({KvJobGroupId::LoadProject}, false);
    bool loaded = true;
    {
        m_files.resetForNewProject();
        KV::Test::KvBoundedThread loader(
            [&]
            {
                const KvProjectDataLock lock(load_lock, KV_SOURCE_LOCATION);
                KvProjectLoadHandler handler(&m_files);
                loaded = handler.load(m_bundle);
            });
        ASSERT_TRUE(KV::Test::waitUntil([this] { return m_pool.pool().hasDeferredJobs(); }));
        KV::ThreadPool::stopAllJobsOfGroup(KvJobGroupId::LoadProject, KV_SOURCE_LOCATION);
        ASSERT_TRUE(loader.waitFor(std::chrono::seconds(60)));
    }
    m_pool.pool().uninhibitJobGroupStart({KvJobGroupId::LoadProject}, false);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(m_pool.waitForGroupEnd(KvJobGroupId::LoadProject));
    EXPECT_EQ(m_errors.reportedErrors(), 0);

    // The pool takes jobs again: the next load succeeds.
    EXPECT_TRUE(load(m_bundle));
    expectTrackAudio({{m1.toStdString(), 1}, {m2.toStdString(), 2}});
}

TEST_F(KvProjectLoadSaveHandlerTest, FailedSaveAnswersFalseAndKeepsThePreviousBundle)
{
    buildTwoSideProject();
    ASSERT_TRUE(save(m_bundle));
    ASSERT_TRUE(m_pool.waitForGroupEnd(KvJobGroupId::SaveProjectBundle));
    juce::MemoryBlock before;
    ASSERT_TRUE(m_bundle.loadFileAsData(before));

    // The members are written in full; the archive breaks half-way.
    KvSafeFileWriter::setWriteLimitForTesting(static_cast<std::int64_t>(before.getSize() / 2));
    EXPECT_FALSE(save(m_bundle));
    KvSafeFileWriter::setWriteLimitForTesting(-1);
    ASSERT_TRUE(m_pool.waitForGroupEnd(KvJobGroupId::SaveProjectBundle, 2));

    juce::MemoryBlock after;
    ASSERT_TRUE(m_bundle.loadFileAsData(after));
    EXPECT_TRUE(after == before);
    EXPECT_EQ(m_errors.reportedErrors(), 1);
    EXPECT_EQ(m_errors.seen().front().error_code, FileWrite);

    // A refused job writes nothing and answers false.
    const juce::File other = m_scratch.file("bundles").getChildFile("other.groove");
    m_pool.pool().inhibitJobGroupStart({KvJobGroupId::SaveProjectBundle}, true);
    EXPECT_FALSE(save(other));
    m_pool.pool().uninhibitJobGroupStart({KvJobGroupId::SaveProjectBundle}, true);
    EXPECT_FALSE(other.exists());
}

TEST_F(KvProjectLoadSaveHandlerTest, MembersThatCannotBeWrittenEndTheSaveBeforeAnyJob)
{
    buildTwoSideProject();
    KvSafeFileWriter::setWriteLimitForTesting(10);
    bool threw = false;
    runLocked(LockFlags::Unknown,
              [&]
              {
                  KvProjectSaveHandler handler(&m_files);
                  threw = KV::Test::captureError([&] { handler.saveProjectBundle(m_bundle); }).code == FileWrite;
              });
    KvSafeFileWriter::setWriteLimitForTesting(-1);
    EXPECT_TRUE(threw);
    EXPECT_FALSE(m_bundle.exists());
    EXPECT_FALSE(m_pool.pool().hasJobGroup(KvJobGroupId::SaveProjectBundle));
    EXPECT_EQ(KvProjectDataLock::getCurrentAccessType(), KV::ProjectHandling::AccessType::Unknown);
}

// A bundle without a track's master file could not be opened. A save that
// cannot gather one fails before anything is written, naming the track, its
// side and the file; the bundle saved before keeps every byte and a new name
// gets no file. The same whether the side's audio is in memory or would be
// read back from that very file.
TEST_F(KvProjectLoadSaveHandlerTest, ASaveWithoutATracksMasterFileFailsAndKeepsTheSavedBundle)
{
    const juce::File elsewhere = m_scratch.file("elsewhere");
    const auto gone = [](const juce::File& master) { ASSERT_TRUE(master.deleteFile()); };
    struct Case
    {
        const char* what;
        bool side_in_memory;
        std::function<void(const juce::File& master)> spoil;
        std::function<void()> on_saving_thread;
    };
    const Case cases[] = {
        {"gone, side in memory", true, gone, {}},
        {"gone, side out of memory", false, gone, {}},
        {"a folder in its place", false,
         [](const juce::File& master)
         {
             ASSERT_TRUE(master.deleteFile());
             ASSERT_TRUE(master.createDirectory().wasOk());
         },
         {}},
        {"a link to it in its place", false,
         [&elsewhere](const juce::File& master)
         {
             ASSERT_TRUE(master.moveFileTo(elsewhere));
             ASSERT_TRUE(elsewhere.createSymbolicLink(master, true));
         },
         {}},
        {"a pipe in its place", false,
         [](const juce::File& master)
         {
             ASSERT_TRUE(master.deleteFile());
             ASSERT_EQ(::mkfifo(master.getFullPathName().toRawUTF8(), 0600), 0);
         },
         {}},
        {"not readable", false,
         [](const juce::File& master) { ASSERT_EQ(::chmod(master.getFullPathName().toRawUTF8(), 0), 0); },
         [] { ASSERT_TRUE(dropReadingAnyFile()); }},
    };
    const juce::File new_name = m_scratch.file("bundles").getChildFile("new name.groove");
    int saves = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The master file m2 serves side B only.
        buildProject({{{m1, 1, 0, 3000}}, {{m2, 2, 100, 2000}}});
        runLocked(LockFlags::AccessWrite,
                  [&]
                  {
                      auto& side = m_handler.getProjectData().getSideRef(1);
                      if (!c.side_in_memory)
                          side.releaseTrackAudio();
                      EXPECT_EQ(side.getTrackRefConst(0).isAudioInMemory(), c.side_in_memory);
                  });
        // Saved while the file is there, the bundle holds it.
        ASSERT_TRUE(save(m_bundle));
        ASSERT_TRUE(m_pool.waitForGroupEnd(KvJobGroupId::SaveProjectBundle, ++saves));
        std::vector<std::string> members;
        for (const auto& entry : KV::Test::readZipCentralDirectory(m_bundle))
            members.push_back(entry.name);
        EXPECT_EQ(members, (std::vector<std::string>{"settings.json", "data.json", "metadata.json",
                                                     m1.toStdString(), m2.toStdString()}));
        juce::MemoryBlock before;
        ASSERT_TRUE(m_bundle.loadFileAsData(before));

        const juce::File master = m_files.getWorkingDirectory().getChildFile(m2);
        c.spoil(master);
        for (const juce::File& target : {m_bundle, new_name})
        {
            const auto raised = refusedSave(target, c.on_saving_thread);
            EXPECT_EQ(raised.code, TrackMasterFileMissing) << target.getFileName();
            for (const juce::String& named : {juce::String("\"Track ffee\""), juce::String("side B")})
                EXPECT_TRUE(juce::String::fromUTF8(raised.public_text.c_str()).contains(named))
                    << named << " in: " << raised.public_text;
            EXPECT_FALSE(juce::String::fromUTF8(raised.public_text.c_str()).contains(master.getFileName()))
                << "no internal file name in: " << raised.public_text;
        }
        juce::MemoryBlock after;
        ASSERT_TRUE(m_bundle.loadFileAsData(after));
        EXPECT_TRUE(after == before) << "the bundle saved before keeps every byte";
        EXPECT_EQ(KV::Test::filesBelow(m_bundle.getParentDirectory()), juce::StringArray("project.groove"))
            << "no file under the new name, nothing left beside the bundle";
        EXPECT_EQ(m_files.getProjectFile(), m_bundle);
        EXPECT_FALSE(m_pool.pool().hasJobGroup(KvJobGroupId::SaveProjectBundle));
        elsewhere.deleteFile();
    }

    // The bundle saved with side B out of memory opens with every sample.
    ASSERT_TRUE(load(m_bundle));
    expectTrackAudio({{m1.toStdString(), 1}, {m2.toStdString(), 2}});
}

TEST_F(KvProjectLoadSaveHandlerTest, DirectModeZipsOnTheCallersThread)
{
    auto* threaded = KV::Config::findConfigItem<10>();
    ASSERT_NE(threaded, nullptr);
    threaded->set(false, Orlisk::Typewrapper::ChangeOptions::None, Orlisk::Typewrapper::ChangeSource::Setter);
    buildTwoSideProject();
    EXPECT_TRUE(save(m_bundle));
    EXPECT_FALSE(m_pool.pool().hasJobGroup(KvJobGroupId::SaveProjectBundle));
    EXPECT_EQ(KV::Test::readZipCentralDirectory(m_bundle).size(), 5u);

    // A failed zip leaves by exception, the previous bundle intact.
    juce::MemoryBlock before;
    ASSERT_TRUE(m_bundle.loadFileAsData(before));
    KvSafeFileWriter::setWriteLimitForTesting(static_cast<std::int64_t>(before.getSize() / 2));
    bool threw = false;
    runLocked(LockFlags::Unknown,
              [&]
              {
                  KvProjectSaveHandler handler(&m_files);
                  // The zip's wrapper passes the failure on to the save action's.
                  threw = KV::Test::failsInWrapper([&] { handler.saveProjectBundle(m_bundle); });
              });
    KvSafeFileWriter::setWriteLimitForTesting(-1);
    EXPECT_TRUE(threw);
    juce::MemoryBlock after;
    ASSERT_TRUE(m_bundle.loadFileAsData(after));
    EXPECT_TRUE(after == before);
    threaded->set(true, Orlisk::Typewrapper::ChangeOptions::None, Orlisk::Typewrapper::ChangeSource::Setter);
}
} // namespace
