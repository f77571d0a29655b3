/*
 * Posts events that add files, change sides and tracks or handle the groove to a running project
 * state machine, then compares the project with what each event should leave behind. The fixture
 * opens a project, puts a test double in the place of the user's dialogs and writes input files
 * outside the project. A test posts an event, waits until the machine is idle and only then takes
 * snapshots of sides, master file names, audio copies and the event log. Errors reach their
 * recorder through the message loop, so tests note the number seen beforehand and pump the loop
 * until it grows.
 */
#include "KvProjectHandlingTestEnvironment.h"
#include "KvUserInteractionTestDouble.h"
#include "Source/Components/FileHandlers/KvAudioChunkFixtures.h"
#include "Source/Components/FileHandlers/KvAudioFixtureWriter.h"
#include "Source/Components/ProjectHandling/KvProjectHandlingTestCodes.h"

#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectData/Tracks/KvAudioLoadLimit.h"
#include "Components/ProjectHandling/KvIUserInteraction.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/StateMachine/KvEventAddTracks.h"
#include "Infrastructure/StateMachine/KvEventMoveTracks.h"
#include "Infrastructure/StateMachine/KvEventRemoveSides.h"
#include "Infrastructure/StateMachine/KvEventRemoveTracks.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLocks.h"
#include "Source/Infrastructure/ErrorHandler/KvErrorMessagesRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace KV::Test;
using KV::StateMachine::KvEvent;
using KV::StateMachine::KvSideTrackIndex;

// What a side holds: its label and, per track, title and sample count.
struct SideView
{
    std::string label;
    std::vector<std::pair<std::string, int>> tracks;
    // Compares the label and the tracks in order, so an expectation also fails when the right
    // tracks stand in the wrong sequence.
    bool operator==(const SideView&) const = default;
};

// GoogleTest picks this up to print a side when an expectation fails: label A with track x of 10
// samples becomes "A[x:10 ]".
std::ostream& operator<<(std::ostream& out, const SideView& side)
{
    out << side.label << "[";
    for (const auto& [title, count] : side.tracks)
        out << title << ":" << count << " ";
    return out << "]";
}

// Adding files and changing sides and tracks through the state machine.
class KvTrackProcessingTest : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on an open
    // project and an existing input folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_env.isReady());
        ASSERT_TRUE(m_env.startFirstProject());
        // The setter hands back the interaction that was registered before; TearDown needs it to
        // restore the global state.
        m_previous_interaction = KV::UI::KvIUserInteraction::setUserInteraction(m_questions);
        m_inputs = m_env.home().getChildFile("inputs");
        ASSERT_TRUE(m_inputs.createDirectory().wasOk());
        // Starting the project posts events of its own. Clearing the log before the machine is
        // idle could let late ones slip into the first test's log.
        ASSERT_TRUE(m_env.waitUntilIdle());
        m_env.events().clear();
    }
    // The registered interaction is shared by the whole process, so the double must not stay in
    // place for the tests that follow.
    void TearDown() override { KV::UI::KvIUserInteraction::setUserInteraction(m_previous_interaction); }

    // A stereo WAV outside the project, with cue markers at the given
    // samples titled "Cue 1", "Cue 2", ...
    juce::File writeInput(const juce::String& name, double rate, int samples, const std::vector<int>& cues = {})
    {
        // JUCE takes cue markers as string pairs. The number in a key counts from 0, the
        // identifier from 1, and equal identifiers tie a label to its cue point. For cues {500}
        // this gives Cue0Identifier=1, Cue0Offset=500, CueLabel0Identifier=1 and
        // CueLabel0Text="Cue 1".
        juce::StringPairArray metadata;
        for (std::size_t i = 0; i < cues.size(); ++i)
        {
            const juce::String index(static_cast<int>(i));
            metadata.set("Cue" + index + "Identifier", juce::String(static_cast<int>(i) + 1));
            metadata.set("Cue" + index + "Offset", juce::String(cues[i]));
            metadata.set("CueLabel" + index + "Identifier", juce::String(static_cast<int>(i) + 1));
            metadata.set("CueLabel" + index + "Text", "Cue " + juce::String(static_cast<int>(i) + 1));
        }
        // The writer learns from these two counts how many numbered entries to look up. Without
        // cues the metadata stays empty and the file carries no markers.
        if (!cues.empty())
        {
            metadata.set("NumCuePoints", juce::String(static_cast<int>(cues.size())));
            metadata.set("NumCueLabels", juce::String(static_cast<int>(cues.size())));
        }
        const juce::File file = m_inputs.getChildFile(name);
        // Two channels with different waves, both kept to an amplitude of 0.2, so nothing clips
        // when written as 16 bit.
        juce::AudioBuffer<float> audio(2, samples);
        for (int i = 0; i < samples; ++i)
        {
            audio.setSample(0, i, static_cast<float>(0.2 * std::sin(0.01 * i)));
            audio.setSample(1, i, static_cast<float>(0.2 * std::cos(0.013 * i)));
        }
        // Replaces a file of the same name written by an earlier case.
        juce::WavAudioFormat wav;
        // EXPECT instead of ASSERT, because a fatal assertion can only return from a function
        // without a result.
        EXPECT_TRUE(writeAudioWithJuce(wav, file, audio, rate, 16, metadata));
        return file;
    }

    // Clearing comes before posting, so afterwards the log holds this event and what followed from
    // it. On a timeout the ASSERT leaves just this helper; the calling test is marked as failed
    // but goes on.
    void run(const StateMachineClient::EventPtr& event)
    {
        m_env.events().clear();
        m_env.post(event);
        ASSERT_TRUE(m_env.waitUntilIdle());
    }
    // A side or position of -1 means that the sender gave none.
    void addFiles(const juce::Array<juce::File>& files, int side, int position)
    {
        run(std::make_shared<KV::StateMachine::KvEventAddTracks>(files, side, position));
    }
    // The events that ended a processing state since the last event was posted.
    std::vector<EventId> closing()
    {
        // Order and repeats are kept, so comparing with a list of one element also proves that
        // processing ended exactly once.
        std::vector<EventId> ends;
        for (const auto event : m_env_events())
            if (StateMachineClient::isProcessingEndEvent(event))
                ends.push_back(event);
        return ends;
    }
    // The whole log, which starts with the posted event itself, unlike the filtered list from
    // closing().
    std::vector<EventId> m_env_events() { return m_env.events().events(); }

    // Copies titles and counts out under the read lock, so the comparisons work on plain values
    // after the lock is released.
    std::vector<SideView> sides()
    {
        const KvMessageThreadLock lock(KV::ProjectHandling::AccessType::Read, KV_SOURCE_LOCATION);
        std::vector<SideView> result;
        for (const auto& side : lock.getAccess().getProjectDataConst().getSidesRefConst())
        {
            SideView view{side.getMetadataRefConst().m_side_label.get(), {}};
            for (const auto& track : side.getTracksRefConst())
                view.tracks.emplace_back(track.getTrackTitle().toStdString(), track.getSampleCount());
            result.push_back(view);
        }
        return result;
    }
    // One name per track in track order; tracks cut from the same file repeat its name.
    std::vector<juce::String> masterNames(int side)
    {
        const KvMessageThreadLock lock(KV::ProjectHandling::AccessType::Read, KV_SOURCE_LOCATION);
        std::vector<juce::String> names;
        for (const auto& track : lock.getAccess().getProjectDataConst().getSideRefConst(side).getTracksRefConst())
            names.push_back(track.getMasterFileName());
        return names;
    }
    // The audio copies in the working directory (the project's JSON members aside).
    int copies()
    {
        // Audio copies are told apart by having no extension, as in "master0001". The search does
        // not descend into subfolders.
        int n = 0;
        for (const auto& file : m_env.handler().getWorkingDirectory().findChildFiles(juce::File::findFiles, false))
            n += file.getFileExtension().isEmpty() ? 1 : 0;
        return n;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    KvProjectHandlingTestEnvironment m_env;
    // Shared with the global registration; the fixture keeps its own pointer to set answers and
    // read back the questions.
    std::shared_ptr<KvUserInteractionTestDouble> m_questions = std::make_shared<KvUserInteractionTestDouble>();
    KV::UI::KvIUserInteraction::Ptr m_previous_interaction;
    // Collects over the whole test and is not emptied between cases, hence the counts taken before
    // each action.
    KvErrorMessagesRecorder m_errors;
    juce::File m_inputs;
};

// Every case starts from side A with x and side B with y, so the place of the two new tracks shows
// in the order of titles. The files must also keep the order in which they were passed.
TEST_F(KvTrackProcessingTest, FilesBecomeTracksWhereTheSenderPutThem)
{
    const juce::File a = writeInput("a.wav", 44100.0, 1000);
    const juce::File b = writeInput("b.wav", 44100.0, 2000);
    struct Case
    {
        const char* name;
        int side;
        int position;
        std::vector<SideView> expected;
    };
    const std::vector<Case> cases{
        {"no place given: end of the last side", -1, -1, {{"A", {{"x", 10}}}, {"B", {{"y", 20}, {"a", 1000}, {"b", 2000}}}}},
        {"a side without position: its top", 0, -1, {{"A", {{"a", 1000}, {"b", 2000}, {"x", 10}}}, {"B", {{"y", 20}}}}},
        {"side and position", 0, 1, {{"A", {{"x", 10}, {"a", 1000}, {"b", 2000}}}, {"B", {{"y", 20}}}}},
    };
    for (const auto& c : cases)
    {
        // A fresh project drops the tracks the previous case added.
        m_env.post(std::make_shared<KvEvent<EventId::NewProject>>());
        ASSERT_TRUE(m_env.waitUntilIdle()) << c.name;
        m_env.addTrack(0, "master0001", "x", 10);
        m_env.addTrack(1, "master0002", "y", 20);
        // Counted after the setup tracks are in, so that the later difference covers the two added
        // files alone.
        const int copies_before = copies();

        addFiles({a, b}, c.side, c.position);

        // The full log, not just the closing events: nothing else may be posted between the
        // request and its end.
        EXPECT_EQ(m_env_events(), (std::vector<EventId>{EventId::AddTracks, EventId::TracksProcessingDidFinish})) << c.name;
        EXPECT_EQ(sides(), c.expected) << c.name;
        // One copy for each added file.
        EXPECT_EQ(copies(), copies_before + 2) << c.name;
        EXPECT_TRUE(m_env.state().hasFlags(ProjectStateFlags::HasTrackData)) << c.name;
        EXPECT_FALSE(m_env.state().hasFlags(ProjectStateFlags::IsSaved)) << c.name;
    }
    // Adding files leaves the process's current directory at the folder they came from.
    EXPECT_EQ(juce::File::getCurrentWorkingDirectory(), m_inputs);
}

// Checks which files are taken, which error is reported and which sample rate the project has
// afterwards. Files are handled in order and the first bad one stops the rest, yet tracks added
// before it stay.
TEST_F(KvTrackProcessingTest, OneSampleRatePerProject)
{
    struct Case
    {
        const char* name;
        bool project_has_tracks;
        std::vector<std::pair<const char*, double>> files; // name, rate (0: not audio, -1: missing)
        int tracks_added;
        int error_code;
        // A value of zero or below skips the check of the rate.
        double project_rate;
    };
    // In the case of three files, ok1.wav becomes a track, r48b.wav raises error 62 and ok2.wav is
    // not reached: one track added, although the processing ends as cancelled.
    const std::vector<Case> cases{
        {"first file sets a supported rate", false, {{"r96.wav", 96000.0}}, 1, 0, 96000.0},
        {"first file of an unsupported rate", false, {{"r22.wav", 22050.0}}, 0, 61, -2.0},
        {"a different rate beside tracks", true, {{"r48.wav", 48000.0}}, 0, 62, 44100.0},
        {"the second of three differs", true, {{"ok1.wav", 44100.0}, {"r48b.wav", 48000.0}, {"ok2.wav", 44100.0}}, 1, 62, 44100.0},
        {"missing file", true, {{"missing.wav", -1.0}}, 0, 50, 44100.0},
        {"not audio", true, {{"text.wav", 0.0}}, 0, 60, 44100.0},
    };
    for (const auto& c : cases)
    {
        m_env.post(std::make_shared<KvEvent<EventId::NewProject>>());
        ASSERT_TRUE(m_env.waitUntilIdle()) << c.name;
        // The rate is global, so the 96000 Hz adopted in the first case would otherwise carry over
        // into the later ones.
        ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(44100.0));
        if (c.project_has_tracks)
            m_env.addTrack(0, "master0001", "x", 10);
        // Either 0 or 1, depending on whether the case put a track in first; the result is checked
        // as a difference.
        const int before = static_cast<int>(sides()[0].tracks.size());
        juce::Array<juce::File> files;
        for (const auto& [name, rate] : c.files)
        {
            const juce::File file = m_inputs.getChildFile(name);
            // The sign of the rate picks the kind of input: above zero a real WAV of 500 samples,
            // zero a text file under a WAV name, below zero no file at all.
            if (rate > 0)
                writeInput(name, rate, 500);
            else if (rate == 0)
                file.replaceWithText("no audio here");
            else
                file.deleteFile();
            files.add(file);
        }
        // Also the index of the first error this case can cause.
        const std::size_t errors_before = m_errors.seen().size();

        addFiles(files, -1, -1);

        const bool failed = c.error_code != 0;
        // A single failing file turns the closing event into a cancel, even when an earlier file
        // of the same request was added.
        EXPECT_EQ(closing(), std::vector<EventId>{failed ? EventId::TracksProcessingDidCancel
                                                         : EventId::TracksProcessingDidFinish})
            << c.name;
        EXPECT_EQ(static_cast<int>(sides()[0].tracks.size()) - before, c.tracks_added) << c.name;
        // An error may arrive after the machine is idle, so the loop is pumped for it. When none
        // is expected the condition holds at once. The ASSERT also guards the index used below.
        ASSERT_TRUE(pumpMessageLoopUntil([&] { return !failed || m_errors.seen().size() > errors_before; })) << c.name;
        if (failed)
        {
            EXPECT_EQ(m_errors.seen()[errors_before].error_code, c.error_code) << c.name;
        }
        if (c.project_rate > 0)
        {
            EXPECT_EQ(KV::Audio::KvSampleRateHandler::getSampleRate(), c.project_rate) << c.name;
        }
    }
}

// Follows the number, titles and lengths of the tracks made from one file of 3000 samples, and
// whether the user is asked at all.
TEST_F(KvTrackProcessingTest, CueMarkersSplitAFileWhenTheUserSaysSo)
{
    struct Case
    {
        const char* name;
        std::vector<int> cues;
        // What the double replies to the marker question: 1 splits the file, 0 keeps it whole.
        int answer;
        // Whether the question should appear; in the cases without it the answer must have no
        // influence.
        bool asked;
        std::vector<std::pair<std::string, int>> tracks;
    };
    // A track runs from its marker to the next one or to the end of the file. With the single
    // marker at 500, the audio before it becomes an untitled track of 500 samples and the marker's
    // own track gets 3000 - 500 = 2500. A lone marker at 0 splits nothing, so no question comes
    // up, but its title still replaces the file name.
    const std::vector<Case> cases{
        {"three markers, yes", {0, 1000, 2000}, 1, true, {{"Cue 1", 1000}, {"Cue 2", 1000}, {"Cue 3", 1000}}},
        {"three markers, no", {0, 1000, 2000}, 0, true, {{"cued", 3000}}},
        {"one marker at the start", {0}, 0, false, {{"Cue 1", 3000}}},
        {"one marker after the start", {500}, 1, true, {{"<No Title>", 500}, {"Cue 1", 2500}}},
        {"no markers", {}, 1, false, {{"cued", 3000}}},
    };
    for (const auto& c : cases)
    {
        m_env.post(std::make_shared<KvEvent<EventId::NewProject>>());
        ASSERT_TRUE(m_env.waitUntilIdle()) << c.name;
        const juce::File file = writeInput("cued.wav", 44100.0, 3000, c.cues);
        // Must be set before the event is posted, since the question comes up while the files are
        // being added.
        m_questions->answerUseMarkers(c.answer);
        // The double keeps the questions of earlier cases, so only the growth belongs to this one.
        const auto asked_before = m_questions->questions().size();

        addFiles({file}, -1, -1);

        EXPECT_EQ(sides(), (std::vector<SideView>{{"A", c.tracks}})) << c.name;
        EXPECT_EQ(m_questions->questions().size() - asked_before, c.asked ? 1u : 0u) << c.name;
        if (c.asked)
        {
            EXPECT_EQ(m_questions->questions().back(), "UseMarkers:cued.wav") << c.name;
        }
        // All tracks of one file share its one copy.
        const auto names = masterNames(0);
        // A set folds equal names together; size 1 means that each track refers to the same master
        // file.
        EXPECT_EQ(std::set<juce::String>(names.begin(), names.end()).size(), 1u) << c.name;
        EXPECT_EQ(copies(), 1) << c.name;
    }
}

// A file marking more tracks than a side holds is refused with the reason,
// before any marker is parsed (or, for the track added in front of markers
// that begin later, before the file is copied): no question, no copy, no track.
TEST_F(KvTrackProcessingTest, AFileMarkingMoreTracksThanASideHoldsIsRefused)
{
    // The reasons below spell this limit out as 999, so they have to be changed together with it.
    const int most = KV::Data::KvSide::max_track_count;
    struct Case
    {
        const char* name;
        int cues;
        // Sample position of the first marker; the others follow one sample apart, all within the
        // 3000 samples of the file.
        int first_cue;
        std::string reason;
    };
    // The first case has 1000 cue points at 0 to 999, which is too many by itself. The second has
    // 999 at 1 to 999, which would fit, but the sample before the first marker needs a track of
    // its own and makes it 1000. The two wordings show which of the checks refused the file.
    const std::vector<Case> cases{
        {"one cue point too many", most + 1, 0,
         "The file holds 1000 cue markers; a side holds at most 999 tracks."},
        {"as many cue points, the first after the start", most, 1,
         "The file holds 1000 marker tracks; a side holds at most 999 tracks."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<int> cues;
        for (int i = 0; i < c.cues; ++i)
            cues.push_back(c.first_cue + i);
        const juce::File file = writeInput("flood.wav", 44100.0, 3000, cues);
        const auto asked_before = m_questions->questions().size();
        const std::size_t errors_before = m_errors.seen().size();

        // No new project is needed between the cases, because a refusal leaves the only side
        // empty.
        addFiles({file}, -1, -1);

        EXPECT_EQ(closing(), std::vector<EventId>{EventId::TracksProcessingDidCancel});
        EXPECT_EQ(sides(), (std::vector<SideView>{{"A", {}}}));
        // The limit has to be checked before the user is asked, or the answer would be for
        // nothing.
        EXPECT_EQ(m_questions->questions().size(), asked_before);
        EXPECT_EQ(copies(), 0);
        ASSERT_TRUE(pumpMessageLoopUntil([&] { return m_errors.seen().size() > errors_before; }));
        const auto error = m_errors.seen()[errors_before];
        EXPECT_EQ(error.error_code, KV::ErrorHandling::ErrorCode::File::Corrupt);
        EXPECT_EQ(error.additional_text, c.reason);
    }
}

// Adding files and moving tracks check the side's track limit and the
// project's audio memory before anything changes: a refusal leaves the sides
// and the working directory as they were and names the side; up to the limit
// they still happen (moves within the limit: KvProjectDataTest).
TEST_F(KvTrackProcessingTest, AddsAndMovesBeyondASidesTracksOrTheAudioMemoryAreRefused)
{
    // Loaded audio is counted in this unit, whatever the bit depth of the file on disc: the 16-bit
    // inputs here count 8 bytes a frame.
    constexpr std::int64_t FrameBytes = 2 * 4; // stereo, 32-bit float
    // Side A: `a_holds` tracks of 10 frames; side B: "y" and "z", 20 frames each.
    struct Case
    {
        const char* what;
        int a_holds;
        // A function instead of a finished event: the add cases all write "added.wav" with their
        // own markers, so the file must be written when its case runs.
        std::function<StateMachineClient::EventPtr()> event;
        std::int64_t memory_limit; // -1: the machine's
        int code;                  // -1: done
        const char* values;
        int a_after;
        int copies_added;
    };
    // The inner lambda holds its own copy of the cues, as it is called long after this parameter
    // is gone. The files go to side 0 without a position.
    const auto add = [this](std::vector<int> cues)
    {
        return [this, cues]() -> StateMachineClient::EventPtr
        {
            return std::make_shared<KV::StateMachine::KvEventAddTracks>(
                juce::Array<juce::File>{writeInput("added.wav", 44100.0, 3000, cues)}, 0, -1);
        };
    };
    // Moves the given tracks to the top of side 0; the sources in the table all lie on side 1.
    const auto move = [](std::vector<KvSideTrackIndex> tracks)
    {
        return [tracks]() -> StateMachineClient::EventPtr
        {
            KV::StateMachine::KvSideTrackIndexArray array;
            for (const auto& track : tracks)
                array.add(track);
            return std::make_shared<KV::StateMachine::KvEventMoveTracks>(array, KvSideTrackIndex{0, 0});
        };
    };
    // The side is counted from 1 here, so index 0 reads as Side:1. Count is the number the side
    // would have reached: 999 + 1 or 998 + 2, both 1000.
    const char* const full = "Side:1; Count:1000; Limit:999; ";
    // The two memory cases lie one frame apart: a limit of 3059 frames refuses what 3060 allows.
    // 24480 and 24472 bytes both round to 23.9 KiB, which is why size and limit read the same in
    // the expected values.
    const std::vector<Case> cases{
        {"a file onto a full side", 999, add({}), -1, TrackLimitExceeded, full, 999, 0},
        {"a file split by its markers beyond the limit", 998, add({0, 1000}), -1, TrackLimitExceeded, full, 998, 0},
        {"a file onto a side of 998", 998, add({}), -1, -1, "", 999, 1},
        {"a track onto a full side", 999, move({{1, 0}}), -1, TrackLimitExceeded, full, 999, 0},
        {"two tracks onto a side of 998", 998, move({{1, 0}, {1, 1}}), -1, TrackLimitExceeded, full, 998, 0},
        // 10 * 2 + 2 * 20 frames are there, 3000 come: 3060 frames, 24480 bytes.
        {"a file beyond the audio memory", 2, add({}), 3059 * FrameBytes, AudioMemoryExceeded,
         "Side:2; Size:23.9 KiB; Limit:23.9 KiB; ", 2, 0},
        {"a file up to the audio memory", 2, add({}), 3060 * FrameBytes, -1, "", 3, 1},
    };
    struct LimitScope
    {
        // Also runs when an ASSERT leaves the test early, so the lowered limit cannot reach other
        // tests.
        ~LimitScope() { KV::Data::KvAudioLoadLimit::setLimitForTesting(-1); }
    } limit_scope;
    // Needed for the file with markers at 0 and 1000: split, it brings two tracks to a side of
    // 998; kept whole, it would fit.
    m_questions->answerUseMarkers(1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_env.post(std::make_shared<KvEvent<EventId::NewProject>>());
        ASSERT_TRUE(m_env.waitUntilIdle());
        m_env.addTrack(0, "master0001", "x", 10);
        m_env.addTrack(1, "master0002", "y", 20);
        m_env.addTrack(1, "master0002", "z", 20);
        {
            // Copies of the first track and the side's sum set once: quicker than a thousand additions.
            const KvMessageThreadLock lock(KV::ProjectHandling::AccessType::Write, KV_SOURCE_LOCATION);
            auto& side = lock.getAccess().getProjectData().getSideRef(0);
            // A copy, not a reference, since appending to the side's tracks may move them in
            // memory.
            const KV::Data::KvTrack first = side.getTrackRefConst(0);
            while (side.getTrackCount() < c.a_holds)
                side.getTracksRef().push_back(first);
            // Tracks appended directly need their sum set by hand, here 10 frames for each: 999
            // tracks give 9990.
            side.getMetadataRef().m_audio_sample_count.set(10 * c.a_holds, Orlisk::Typewrapper::ChangeOptions::None,
                                                           Orlisk::Typewrapper::ChangeSource::Assignment);
        }
        // Builds the event first, so that its input file is already written when the snapshots are
        // taken.
        const auto event = c.event();
        const auto before = sides();
        const int copies_before = copies();
        const std::size_t errors_before = m_errors.seen().size();
        // Set only now, so that the lowered limit applies to the tested event and not to the
        // setup.
        KV::Data::KvAudioLoadLimit::setLimitForTesting(c.memory_limit);

        run(event);

        KV::Data::KvAudioLoadLimit::setLimitForTesting(-1);
        EXPECT_EQ(copies(), copies_before + c.copies_added);
        const auto after = sides();
        // Stops before the index below if a side was lost.
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(static_cast<int>(after[0].tracks.size()), c.a_after);
        // An accepted request has no error to wait for, so the checks of the refusal are passed
        // over.
        if (c.code == -1)
        {
            EXPECT_EQ(closing(), std::vector<EventId>{EventId::TracksProcessingDidFinish});
            continue;
        }
        // Compares both sides in full: a refused move must leave its tracks on the source side
        // too.
        EXPECT_EQ(after, before);
        EXPECT_EQ(closing(), std::vector<EventId>{EventId::TracksProcessingDidCancel});
        ASSERT_TRUE(pumpMessageLoopUntil([&] { return m_errors.seen().size() > errors_before; }));
        const auto seen = m_errors.seen()[errors_before];
        EXPECT_EQ(seen.error_code, c.code);
        // The values carry the details of the refusal as text, so this also pins their order and
        // format.
        EXPECT_EQ(seen.values, c.values);
    }
}

// A FLAC file whose stream header states more frames than it holds is
// refused as corrupt, instead of becoming a track of hours of silence.
TEST_F(KvTrackProcessingTest, AFileStatingMoreFramesThanItHoldsIsRefused)
{
    juce::AudioBuffer<float> audio(2, 3000);
    for (int i = 0; i < 3000; ++i)
    {
        audio.setSample(0, i, static_cast<float>(0.2 * std::sin(0.01 * i)));
        audio.setSample(1, i, static_cast<float>(0.2 * std::cos(0.013 * i)));
    }
    const juce::File flac = m_inputs.getChildFile("long.flac");
    juce::FlacAudioFormat format;
    ASSERT_TRUE(writeAudioWithJuce(format, flac, audio, 44100.0, 16));
    // The intact file is kept in memory, so each claim is patched into the original bytes and not
    // into an already altered file.
    juce::MemoryBlock written;
    ASSERT_TRUE(flac.loadFileAsData(written));

    // More than the file could code is refused unread; a plausible claim is
    // refused by the reader once the frames are counted.
    for (const std::uint64_t stated : {std::uint64_t{2'000'000'000}, std::uint64_t{1'000'000}})
    {
        SCOPED_TRACE(stated);
        m_env.post(std::make_shared<KvEvent<EventId::NewProject>>());
        ASSERT_TRUE(m_env.waitUntilIdle());
        // Changes the stated length only; the file still holds 3000 frames.
        const juce::MemoryBlock bytes = withFlacStatedLength(written, stated);
        ASSERT_TRUE(flac.replaceWithData(bytes.getData(), bytes.getSize()));
        const std::size_t errors_before = m_errors.seen().size();

        addFiles({flac}, -1, -1);

        EXPECT_EQ(closing(), std::vector<EventId>{EventId::TracksProcessingDidCancel});
        EXPECT_EQ(sides(), (std::vector<SideView>{{"A", {}}}));
        ASSERT_TRUE(pumpMessageLoopUntil([&] { return m_errors.seen().size() > errors_before; }));
        const auto error = m_errors.seen()[errors_before];
        EXPECT_EQ(error.error_code, KV::ErrorHandling::ErrorCode::File::Corrupt);
        // The wording is checked only for the smaller claim, as it names the 3000 frames that come
        // from counting them.
        if (stated == 1'000'000)
        {
            EXPECT_EQ(error.additional_text, "The file states 1000000 frames but holds 3000.");
        }
    }
}

// A WAV cut off after its header was written (the header states 40 s, the
// data hold 1.7 s): the frames present become the track, and the user is told
// the file's name, the stated and the real length.
TEST_F(KvTrackProcessingTest, AWavShorterThanItsHeaderStatesIsAddedAndTheUserIsTold)
{
    constexpr double rate = 44100.0;
    // 40 * 44100 = 1764000 frames.
    const juce::File whole = writeInput("whole.wav", rate, 40 * 44100);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(whole.loadFileAsData(bytes));
    // 16-bit stereo: 4 bytes a frame after the header.
    const int real_frames = 74970; // 1.7 s
    const std::size_t data_bytes = 40u * 44100u * 4u;
    // Guards the unsigned subtraction below, which would wrap around to a huge value for a file
    // shorter than its samples.
    ASSERT_GT(bytes.getSize(), data_bytes);
    // The header's size is derived instead of fixed, because it depends on the chunks the writer
    // puts in front of the samples.
    const std::size_t header = bytes.getSize() - data_bytes;
    const juce::File cut = m_inputs.getChildFile("cut.wav");
    // Keeps the header unchanged, still stating 40 s, and 74970 * 4 = 299880 bytes of samples.
    ASSERT_TRUE(cut.replaceWithData(bytes.getData(), header + static_cast<std::size_t>(real_frames) * 4u));

    addFiles({cut}, -1, -1);

    EXPECT_EQ(sides(), (std::vector<SideView>{{"A", {{"cut", real_frames}}}}));
    const auto asked = m_questions->questions();
    // The double logs messages among the questions, with "Message:" before the title. The search
    // allows for other entries beside it.
    EXPECT_NE(std::find(asked.begin(), asked.end(), "Message:Audio File Shorter Than Stated"), asked.end());
    const auto texts = m_questions->messageTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "The file cut.wav states a length of 00:40.000 but holds only 00:01.700. Only the audio it "
                        "holds was added.");

    // A whole file says nothing.
    addFiles({whole}, -1, -1);
    // Still the one message from the cut file.
    EXPECT_EQ(m_questions->messageTexts().size(), 1u);
}

// One project passes through the whole sequence, so each step builds on the sides left by the one
// before.
TEST_F(KvTrackProcessingTest, SidesAndTracksAreAddedMovedAndRemoved)
{
    addFiles({writeInput("one.wav", 44100.0, 100), writeInput("two.wav", 44100.0, 200),
              writeInput("three.wav", 44100.0, 300)},
             -1, -1);
    // The new side is appended empty and takes the next label.
    run(std::make_shared<KvEvent<EventId::AddSide>>());
    EXPECT_EQ(sides(), (std::vector<SideView>{{"A", {{"one", 100}, {"two", 200}, {"three", 300}}}, {"B", {}}}));
    EXPECT_EQ(closing(), std::vector<EventId>{EventId::TracksProcessingDidFinish});

    // Side 0, position 2 is "three"; it goes to the top of the still empty side 1.
    run(std::make_shared<KV::StateMachine::KvEventMoveTracks>(
        KV::StateMachine::KvSideTrackIndexArray{KvSideTrackIndex{0, 2}}, KvSideTrackIndex{1, 0}));
    EXPECT_EQ(sides(), (std::vector<SideView>{{"A", {{"one", 100}, {"two", 200}}}, {"B", {{"three", 300}}}}));

    // Positions that name nothing are passed over; the rest still happens.
    run(std::make_shared<KV::StateMachine::KvEventRemoveTracks>(
        KV::StateMachine::KvSideTrackIndexArray{KvSideTrackIndex{5, 0}, KvSideTrackIndex{0, 1}, KvSideTrackIndex{0, 9}}));
    // Only (0, 1) names a track, "two". Side 5 and position 9 do not exist and must neither fail
    // the request nor keep it from being done.
    EXPECT_EQ(sides(), (std::vector<SideView>{{"A", {{"one", 100}}}, {"B", {{"three", 300}}}}));
    EXPECT_EQ(closing(), std::vector<EventId>{EventId::TracksProcessingDidFinish});
    // Three files were copied; the copy of "two" went with its last track.
    EXPECT_EQ(copies(), 2);

    // The emptied side goes; the other is labelled anew.
    m_env.handler().setCurrentSideIndex(1);
    run(std::make_shared<KV::StateMachine::KvEventRemoveTracks>(
        KV::StateMachine::KvSideTrackIndexArray{KvSideTrackIndex{0, 0}}));
    EXPECT_EQ(sides(), (std::vector<SideView>{{"A", {{"three", 300}}}}));
    // The current side was index 1. With side 0 gone that index names nothing, so it has to follow
    // the remaining side down to 0.
    EXPECT_EQ(m_env.handler().getCurrentSideIndex(), 0);

    // The only side stays: its tracks go, and with them the last copy.
    run(std::make_shared<KV::StateMachine::KvEventRemoveSides>(juce::Array<int>{0}));
    EXPECT_EQ(sides(), (std::vector<SideView>{{"A", {}}}));
    EXPECT_EQ(copies(), 0);
    EXPECT_FALSE(m_env.state().hasFlags(ProjectStateFlags::HasTrackData));

    for (int i = 0; i < 4; ++i)
        run(std::make_shared<KvEvent<EventId::AddSide>>());
    // One side was there, three requests bring it to four, and the fourth request adds nothing.
    EXPECT_EQ(sides().size(), 4u);
    // The request that added no side still ends its processing normally.
    EXPECT_EQ(closing(), std::vector<EventId>{EventId::TracksProcessingDidFinish});
}

// Tracks cut from one file share its copy, so the copy may be deleted only when no track on any
// side uses it any more.
TEST_F(KvTrackProcessingTest, AMasterFileSharedByTwoSidesSurvivesRemovingOne)
{
    m_questions->answerUseMarkers(1);
    addFiles({writeInput("album.wav", 44100.0, 3000, {0, 1000, 2000})}, -1, -1);
    run(std::make_shared<KvEvent<EventId::AddSide>>());
    // Puts "Cue 3" on the second side, so that both sides use the one master file.
    run(std::make_shared<KV::StateMachine::KvEventMoveTracks>(
        KV::StateMachine::KvSideTrackIndexArray{KvSideTrackIndex{0, 2}}, KvSideTrackIndex{1, 0}));
    // Read before the removal, because side 1 becomes side 0 once the first side is emptied.
    const juce::String master = masterNames(1).front();

    // Takes both remaining tracks of the first side, with the higher position named first.
    run(std::make_shared<KV::StateMachine::KvEventRemoveTracks>(
        KV::StateMachine::KvSideTrackIndexArray{KvSideTrackIndex{0, 1}, KvSideTrackIndex{0, 0}}));

    EXPECT_EQ(sides(), (std::vector<SideView>{{"A", {{"Cue 3", 1000}}}}));
    EXPECT_TRUE(m_env.handler().getWorkingDirectory().getChildFile(master).existsAsFile());
}

TEST_F(KvTrackProcessingTest, AnActionThatFailsStillReturnsTheMachineToDiscLayout)
{
    // A master file that vanished from the working directory makes removing
    // its track fail; the processing state still ends exactly once and the
    // error reaches the user.
    struct Case
    {
        const char* name;
        StateMachineClient::EventPtr event;
        // The event that should end the processing; it differs because one action fails before its
        // end and the other after it.
        EventId closing;
    };
    const std::vector<Case> cases{
        {"remove tracks",
         std::make_shared<KV::StateMachine::KvEventRemoveTracks>(
             KV::StateMachine::KvSideTrackIndexArray{KvSideTrackIndex{0, 0}}),
         EventId::TracksProcessingDidCancel},
        // Emptying the only side ends the processing before its tracks go.
        {"remove the only side", std::make_shared<KV::StateMachine::KvEventRemoveSides>(juce::Array<int>{0}),
         EventId::TracksProcessingDidFinish},
    };
    for (const auto& c : cases)
    {
        m_env.post(std::make_shared<KvEvent<EventId::NewProject>>());
        ASSERT_TRUE(m_env.waitUntilIdle()) << c.name;
        m_env.addTrack(0, "master0001", "x", 10);
        // Only the file goes; the project still lists the track, so the failure shows up when the
        // track is removed.
        ASSERT_TRUE(m_env.handler().getWorkingDirectory().getChildFile("master0001").deleteFile()) << c.name;
        const std::size_t errors_before = m_errors.seen().size();

        run(c.event);

        EXPECT_EQ(closing(), std::vector<EventId>{c.closing}) << c.name;
        // The error must be reported in both cases, including the one whose processing ends as
        // finished.
        EXPECT_TRUE(pumpMessageLoopUntil([&] { return m_errors.seen().size() > errors_before; })) << c.name;
        // The machine takes the next event.
        run(std::make_shared<KvEvent<EventId::AddSide>>());
        // A machine stuck in its processing state would not complete this second request.
        EXPECT_EQ(closing(), std::vector<EventId>{EventId::TracksProcessingDidFinish}) << c.name;
    }
}

TEST_F(KvTrackProcessingTest, GrooveRequestsAlwaysEndGrooveProcessing)
{
    // Without tracks there is nothing to lay out; the request ends at once.
    run(std::make_shared<KV::StateMachine::KvEventGenerateGroove>(
        KV::StateMachine::KvEventGenerateGroove::SourceOfGenerateGroove::UserInitiated));
    // Checks just that one closing event came, not which kind.
    EXPECT_EQ(closing().size(), 1u);

    // The flags are set by hand, so clearing can be tested without generating a groove first.
    m_env.state().addFlag(ProjectStateFlags::HasGrooveData | ProjectStateFlags::GrooveNeedsUpdate);
    {
        const KvMessageThreadLock lock(KV::ProjectHandling::AccessType::Write, KV_SOURCE_LOCATION);
        // Some value other than zero, so that the reset to 0.0 can be seen. The block releases the
        // write lock before the event is posted.
        lock.getAccess().getProjectData().getSideRef(0).getMetadataRef().m_used_capacity = 0.5;
    }
    run(std::make_shared<KvEvent<EventId::ClearGroove>>());
    EXPECT_EQ(m_env_events(), (std::vector<EventId>{EventId::ClearGroove, EventId::GrooveProcessingDidFinish}));
    EXPECT_FALSE(m_env.state().hasFlags(ProjectStateFlags::HasGrooveData));
    EXPECT_FALSE(m_env.state().hasFlags(ProjectStateFlags::GrooveNeedsUpdate));
    const KvMessageThreadLock lock(KV::ProjectHandling::AccessType::Read, KV_SOURCE_LOCATION);
    // Clearing the groove also has to take back the used capacity, which belongs to the side and
    // not to the state flags.
    EXPECT_EQ(lock.getAccess().getProjectDataConst().getSideRefConst(0).getMetadataRefConst().m_used_capacity.get(), 0.0);
}
// The cue-marker question may stay open for long: it is asked with neither
// the project-data lock nor the thumbnail job lock held (another thread can
// take the write lock meanwhile), and the tracks are placed after it.
TEST_F(KvTrackProcessingTest, TheMarkerQuestionIsAskedWithNoLockHeld)
{
    // Takes its measurements inside the dialog call, the one moment at which the rule about locks
    // can be observed.
    class LockProbe : public KvUserInteractionTestDouble
    {
    public:
        bool showDialogUseMarkers(const juce::String& file_name) override
        {
            // Read before the second thread starts, so it shows the state the caller was in when
            // it asked.
            job_locks = KV::ThreadPool::KvThreadPoolJobLock::getRefCounter();
            std::thread writer(
                [this]
                {
                    // Built without locking, so the attempt below is the only one and its result
                    // can be recorded.
                    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                                KV_SOURCE_LOCATION);
                    project_free = lock.tryLock(KV::ProjectHandling::AccessType::Write);
                    // Unlocks only after success, and at once, so that the tracks can still be
                    // placed after the answer.
                    if (project_free)
                        lock.unlock(KV::ProjectHandling::AccessType::Write);
                });
            // The thread writes to this object, so it must be done before the call returns; after
            // this both results are final.
            writer.join();
            // The base class logs the question and gives the prepared answer, so the split goes on
            // as usual.
            return KvUserInteractionTestDouble::showDialogUseMarkers(file_name);
        }
        // The starting values of both fields fail the expectations, so a question that never came
        // cannot pass for one asked without locks.
        std::atomic<int> job_locks{-1};
        std::atomic<bool> project_free{false};
    };
    auto probe = std::make_shared<LockProbe>();
    probe->answerUseMarkers(true);
    // Takes the place of the fixture's double for this test; TearDown restores the interaction
    // from before both.
    KV::UI::KvIUserInteraction::setUserInteraction(probe);

    addFiles({writeInput("cued.wav", 44100.0, 3000, {0, 1000, 2000})}, -1, -1);

    EXPECT_EQ(probe->questions(), (std::vector<std::string>{"UseMarkers:cued.wav"}));
    EXPECT_EQ(probe->job_locks.load(), 0) << "the thumbnail job lock was held across the question";
    EXPECT_TRUE(probe->project_free.load()) << "the project-data lock was held across the question";
    // The answer still counts after the unlocked pause: the file is split at its three markers.
    EXPECT_EQ(sides(), (std::vector<SideView>{{"A", {{"Cue 1", 1000}, {"Cue 2", 1000}, {"Cue 3", 1000}}}}));
    EXPECT_EQ(closing(), (std::vector<EventId>{EventId::TracksProcessingDidFinish}));
}
} // namespace
