/*
 * Exercises how a track gets its audio from a stretch of a master file, and how that audio is
 * released, brought back, copied and moved. Tests write a real file into a scratch folder that the
 * project handler uses as its working folder, then compare the track's buffer with the whole file
 * as the reader decodes it. Released audio returns through the const accessor or loadAudio, off
 * the message thread; the non-const accessor counts as writing and pins the audio in memory. Error
 * tests copy what they need from the record and then clear it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "Components/FileHandlers/KvAudioFileReader.h"
#include "Components/ProjectData/Tracks/KvTrack.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Item.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Source/Components/FileHandlers/KvAudioFixtureWriter.h"
#include "Source/Components/FileHandlers/KvFileHandlersTestSupport.h"
#include "Source/Components/ProjectHandling/KvTestProjectHandler.h"
#include "Source/Components/ProjectData/Typewrapper/KvProjectDataTestEnvironment.h"
#include "Source/Components/ProjectData/Typewrapper/KvRecordingClient.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvTestSupport.h"

using namespace KV::Data;
using KV::Test::captureError;

namespace
{
constexpr int sample_rate = 44100;
constexpr int file_length = 3000;
// The error code expected when a master file is missing, unreadable, too short or not acceptable
// by name, and when the track's range makes no sense.
constexpr int Corrupt = 51;
const juce::String master_name = "00112233445566778899aabbccddeeff";

// Values are multiples of 1/32768, so 16 bits hold them exactly: the first sample of channel 0 is
// 131/32768. Each channel has a frequency of its own, so swapped channels would differ, and
// counting from i + 1 keeps the first sample from being zero.
juce::AudioBuffer<float> makeAudio(int length, int channels = 2)
{
    juce::AudioBuffer<float> audio(channels, length);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            audio.setSample(channel, i,
                            static_cast<float>(std::round(0.4 * std::sin(0.01 * (i + 1) * (channel + 1)) * 32767) / 32768));
    return audio;
}

class KvTrackTest : public KV::Test::KvProjectDataTestEnvironment
{
protected:
    juce::File master() const { return m_scratch.file(master_name); }

    // A failed ASSERT leaves just this helper; the test is marked as failed but goes on with
    // whatever file is there.
    void writeWav(const juce::File& file, int length, int channels = 2)
    {
        juce::WavAudioFormat wav;
        ASSERT_TRUE(KV::Test::writeAudioWithJuce(wav, file, makeAudio(length, channels), sample_rate, 16));
    }

    // The file's samples as the reader gives them.
    static KvStereoBuffer wholeFile(const juce::File& file)
    {
        KvStereoBuffer buffer;
        // With zeros throughout the reader delivers the whole file, as the length check in the
        // format test confirms.
        KvAudioFileReader(file).read(buffer, 0, 0, 0);
        return buffer;
    }

    KV::Test::KvMessagingTestEnvironment m_environment;
    KV::Test::KvScratchFolder m_scratch;
    // Built from the scratch folder, so it must be declared after it: members are initialised in
    // the order of declaration.
    KV::Test::KvTestProjectHandler m_handler{m_scratch.folder()};
};

// Compares the first count samples of a with those of whole from start on, exactly, since both
// come from the same decoder. A buffer longer than count passes too, so callers check the length
// separately. The caller must make sure that whole reaches start + count.
bool sameStretch(const KvStereoBuffer& a, const KvStereoBuffer& whole, int start, int count)
{
    if (a.getNumSamples() < count)
        return false;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < count; ++i)
            if (a.getSample(channel, i) != whole.getSample(channel, start + i))
                return false;
    return true;
}

// The values a failed read must not alter; the defaulted comparison covers all four.
struct StoredValues
{
    std::string title, master;
    int start, count;
    bool operator==(const StoredValues&) const = default;
};

StoredValues valuesOf(const KvTrack& track)
{
    return {track.TrackTitle.get(), track.MasterFile.get(), track.getStartSample(), track.getSampleCount()};
}

// The error's record: code, file name and additional text.
struct Raised
{
    // Stays -1 when nothing was raised, so a test that expects an error fails on the code.
    int code = -1;
    std::string filename;
    std::string text;
};

// Reads the master file and returns the error as plain values. The record is copied before it is
// cleared from the error handler, so a test can check it without leaving an error behind.
Raised readRaising(KvTrack& track)
{
    Raised raised;
    try
    {
        track.readMasterFile();
    }
    catch (const KV::ErrorHandling::KvError& error)
    {
        const auto& data = error.getErrorData();
        raised.code = data->getErrorCode();
        raised.text = data->getAdditionalText();
        // The file name is present just in records that carry a single string; for others filename
        // stays empty.
        if (const auto* named = dynamic_cast<const KV::ErrorHandling::KvErrorDataGeneric<std::string>*>(data.get()))
            raised.filename = std::get<0>(named->getValues());
        KV::ErrorHandling::KvErrorHandler::clearError(data);
    }
    return raised;
}
} // namespace

// A track reads its stretch of a master file of every format, named without extension.
TEST_F(KvTrackTest, ReadsItsStretchOfEachFormat)
{
    using Write = std::function<bool(const juce::File&, const juce::AudioBuffer<float>&)>;
    const auto juce_format = [](auto make) -> Write {
        return [make](const juce::File& f, const juce::AudioBuffer<float>& a) {
            auto format = make();
            return KV::Test::writeAudioWithJuce(format, f, a, sample_rate, 24);
        };
    };
    const auto ffmpeg = [](std::string muxer, std::string encoder) -> Write {
        // Captures by copy, because muxer and encoder are parameters of the outer lambda and are
        // gone by the time the writer is called.
        return [=](const juce::File& f, const juce::AudioBuffer<float>& a) {
            return KV::Test::writeAudioWithFFmpeg(f, a, sample_rate, muxer, encoder);
        };
    };
    const std::vector<std::pair<const char*, Write>> formats = {
        {"WAV", juce_format([] { return juce::WavAudioFormat(); })},
        {"AIFF", juce_format([] { return juce::AiffAudioFormat(); })},
        {"FLAC", juce_format([] { return juce::FlacAudioFormat(); })},
        {"MP3", ffmpeg("mp3", "libmp3lame")},
        {"CAF", ffmpeg("caf", "alac")},
    };
    for (const auto& [label, write] : formats)
    {
        SCOPED_TRACE(label);
        ASSERT_TRUE(write(master(), makeAudio(file_length)));
        // The reference is the decoded file and not the generated audio: MP3 is lossy, so its
        // samples would not match the input.
        const KvStereoBuffer whole = wholeFile(master());
        ASSERT_EQ(whole.getNumSamples(), file_length);

        // Covers samples 1234 to 2233 and so starts and ends inside the file, which makes the
        // reader seek rather than begin at the front.
        KvTrack track(master_name, "Title", 1234, 1000);
        track.readMasterFile();
        EXPECT_EQ(track.getAudioBufferRef().getNumSamples(), 1000);
        EXPECT_TRUE(sameStretch(track.getAudioBufferRef(), whole, 1234, 1000));
        EXPECT_EQ(track.getSizeInBytes(), 2 * 1000 * 4);
    }
}

// The stretch must lie inside the file and the numbers must be sane; the
// error names the master file and the track keeps its values and audio.
TEST_F(KvTrackTest, BadStretchIsCorruptAndChangesNothing)
{
    writeWav(master(), file_length);
    const int max = std::numeric_limits<int>::max();
    struct Case
    {
        int start, count;
        const char* text;
    };
    // The need is start + count: 1 + 3000 = 3001 is one too many. For the two largest ints the sum
    // is 4294967294, which a 32-bit int cannot hold, so it has to be formed in a wider type. A
    // negative start or a count below 1 is refused as a range, without mention of the file's
    // length.
    const Case cases[] = {
        {1, file_length, "it holds 3000 samples, and the track needs 3001"},
        {file_length, 1, "it holds 3000 samples, and the track needs 3001"},
        {max, max, "it holds 3000 samples, and the track needs 4294967294"},
        {-10, 100, "the track's range is invalid. Start:-10, Count:100"},
        {0, 0, "the track's range is invalid. Start:0, Count:0"},
        {0, -5, "the track's range is invalid. Start:0, Count:-5"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        KvTrack track(master_name, "My Title", c.start, c.count);
        const StoredValues before = valuesOf(track);
        const Raised raised = readRaising(track);
        EXPECT_EQ(raised.code, Corrupt);
        EXPECT_EQ(raised.filename, master_name.toStdString());
        EXPECT_EQ(raised.text, c.text);
        EXPECT_EQ(valuesOf(track), before);
        EXPECT_EQ(track.getAudioBufferRef().getNumSamples(), 0);
    }

    // Exactly to the end of the file is fine.
    KvTrack track(master_name, "My Title", 1, file_length - 1);
    track.readMasterFile();
    EXPECT_EQ(track.getAudioBufferRef().getNumSamples(), file_length - 1);
}

TEST_F(KvTrackTest, UnreadableMasterFileHasNoSamples)
{
    // The empty WAV is a valid file with a header, so it gets past recognition and fails on its
    // length. Each cause has a text of its own although the code is the same.
    const struct
    {
        const char* label;
        std::function<void()> make;
        const char* text;
    } cases[] = {
        {"missing", [] {}, "it is missing"},
        {"text", [this] { master().replaceWithText("no audio"); }, "it is not an audio file Kelvane can read"},
        {"empty WAV", [this] { writeWav(master(), 0); }, "it holds 0 samples, and the track needs 10"},
    };
    for (const auto& [label, make, text] : cases)
    {
        SCOPED_TRACE(label);
        // Removes the file of the case before, so each case starts without one.
        master().deleteFile();
        make();
        KvTrack track(master_name, "T", 0, 10);
        const Raised raised = readRaising(track);
        EXPECT_EQ(raised.code, Corrupt);
        EXPECT_EQ(raised.text, text);
        EXPECT_EQ(track.getSampleCount(), 10);
    }
}

// A master file name from a project file can only name a plain file of the
// working directory: anything else is corrupt and is never read or deleted.
TEST_F(KvTrackTest, MasterFileOutsideTheWorkingDirectoryIsNeverTouched)
{
    KV::Test::KvScratchFolder elsewhere;
    const juce::File victim = elsewhere.file("victim");
    writeWav(victim, file_length);
    const juce::File sub = m_scratch.file("sub");
    sub.createDirectory();
    writeWav(sub.getChildFile("inner"), file_length);
    // The link has a plain name inside the working folder but leads to the victim outside, so the
    // name alone cannot rule it out. It is refused for its file type, hence the different reason.
    const juce::File link = m_scratch.file("link");
    ASSERT_TRUE(victim.createSymbolicLink(link, true));

    const juce::String relative = "../" + elsewhere.folder().getFileName() + "/victim";
    const std::string not_plain = "its name is not a plain file name of the working folder";
    // Backslash and line break are legal in Linux file names but are refused as not plain. The
    // empty name and the two dot names would denote folders.
    for (const auto& [name, reason] :
         {std::make_pair(relative, not_plain), std::make_pair(victim.getFullPathName(), not_plain),
          std::make_pair(juce::String("sub/inner"), not_plain), std::make_pair(juce::String(".."), not_plain),
          std::make_pair(juce::String("."), not_plain), std::make_pair(juce::String(""), not_plain),
          std::make_pair(juce::String("link"), std::string("it is not a regular file")),
          std::make_pair(juce::String("sub\\inner"), not_plain), std::make_pair(juce::String("a\nb"), not_plain)})
    {
        SCOPED_TRACE(name);
        KvTrack track(name, "T", 0, 100);
        const Raised raised = readRaising(track);
        EXPECT_EQ(raised.code, Corrupt);
        // The record carries the name exactly as the track holds it, even when it is empty.
        EXPECT_EQ(raised.filename, name.toStdString());
        EXPECT_EQ(raised.text, reason);
        EXPECT_EQ(track.getAudioBufferRef().getNumSamples(), 0);
        // Deleting must refuse the same names as reading does; the checks after the loop cover all
        // cases together.
        track.deleteMasterFile();
    }
    EXPECT_TRUE(m_handler.deleted.empty());
    EXPECT_TRUE(victim.existsAsFile());
    EXPECT_TRUE(sub.getChildFile("inner").existsAsFile());
}

// A failure while reading (here: too many channels) leaves the values and
// an empty buffer, and passes on to the caller's wrapper.
TEST_F(KvTrackTest, FailedReadKeepsValuesAndEmptiesBuffer)
{
    // Three channels do not fit a stereo track. The stretch from 10 to 109 lies well inside the
    // file, so length is not what fails.
    writeWav(master(), file_length, 3);
    KvTrack track(master_name, "Title", 10, 100);
    const StoredValues before = valuesOf(track);
    EXPECT_TRUE(KV::Test::failsInWrapper([&track] { track.readMasterFile(); }));
    EXPECT_EQ(valuesOf(track), before);
    EXPECT_EQ(track.getAudioBufferRef().getNumSamples(), 0);
    // Clears what the failure left with the error handler, so it is not carried beyond this test.
    KV::ErrorHandling::KvErrorHandler::clearErrors(KV_SOURCE_LOCATION, KV::ErrorHandling::KvErrorHandler::ClearingStrategy::All,
                                                  KV::ErrorHandling::KvError());
}

TEST_F(KvTrackTest, ReadingAgainResizesToTheSampleCount)
{
    writeWav(master(), 44100);
    const KvStereoBuffer whole = wholeFile(master());
    KvTrack track(master_name, "T", 0, 44100);
    // The size counts loaded audio, not the 44100 samples the track is set to; after reading it is
    // 44100 * 2 * 4 = 352800.
    EXPECT_EQ(track.getSizeInBytes(), 0);
    track.readMasterFile();
    EXPECT_EQ(track.getSizeInBytes(), 352800);

    // The buffer is emptied first because setSampleCount expects no loaded audio. The next read
    // then has to size it from the new count of 500, not from the old length.
    track.getAudioBufferRef().setSize(2, 0);
    track.setSampleCount(500);
    track.StartSample = 200;
    track.readMasterFile();
    EXPECT_EQ(track.getAudioBufferRef().getNumSamples(), 500);
    EXPECT_TRUE(sameStretch(track.getAudioBufferRef(), whole, 200, 500));

    const KV::Test::KvExpectedFailedChecks reported("m_master_buffer.getNumSamples() == 0");
    track.setSampleCount(10); // audio is loaded: reported, then done
    EXPECT_EQ(reported.count(), 1);
    EXPECT_EQ(track.getSampleCount(), 10);
}

TEST_F(KvTrackTest, DeleteMasterFileAsksTheProjectHandler)
{
    writeWav(master(), 10);
    KvTrack track(master_name, "T", 0, 10);
    // The deletion goes through the project handler, which notes the name, and the file itself
    // disappears as well.
    track.deleteMasterFile();
    EXPECT_EQ(m_handler.deleted, std::set<juce::String>{master_name});
    EXPECT_FALSE(master().exists());
}

// Copies share the effect records; a move takes the audio and the effects.
TEST_F(KvTrackTest, CopyAndMove)
{
    writeWav(master(), 100);
    KvTrack source(master_name, "T", 0, 100);
    source.readMasterFile();
    source.setOrderKey(7);

    KvTrack copy(source);
    EXPECT_EQ(copy.getUuid(), source.getUuid());
    EXPECT_EQ(copy.getOrderKey(), 7);
    EXPECT_EQ(copy.getAudioBufferRef().getNumSamples(), 100);
    auto gain = copy.getEffectsContainerRef().getEffectBase(KvEffectId::Gain);
    ASSERT_TRUE(gain);
    // Flips the switch instead of setting it, so the comparison means something whichever state is
    // the default.
    gain->EffectEnabled = !gain->EffectEnabled.get();
    EXPECT_EQ(source.getEffectsContainerRef().getEffectBase(KvEffectId::Gain)->EffectEnabled.get(),
              gain->EffectEnabled.get());

    // Taken before the move: the same address afterwards shows that the samples changed owner
    // without being copied.
    const float* samples = copy.getAudioBufferRefConst().getReadPointer(0);
    KvTrack moved(std::move(copy));
    EXPECT_EQ(moved.getAudioBufferRefConst().getReadPointer(0), samples); // taken, not copied
    EXPECT_EQ(moved.getAudioBufferRef().getNumSamples(), 100);
    // NOLINTBEGIN(bugprone-use-after-move): what a move leaves behind
    EXPECT_EQ(copy.getAudioBufferRef().getNumChannels(), 2);
    // The emptied track keeps a stereo buffer of length 0, so it can still be asked for its audio,
    // but its effects are gone.
    EXPECT_EQ(copy.getAudioBufferRef().getNumSamples(), 0);
    EXPECT_FALSE(copy.getEffectsContainerRef().getEffectBase(KvEffectId::Gain));
    EXPECT_TRUE(moved.getEffectsContainerRef().getEffectBase(KvEffectId::Gain));

    KvTrack assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.getTrackTitle(), "T");
    EXPECT_EQ(assigned.getAudioBufferRefConst().getReadPointer(0), samples);
    EXPECT_EQ(moved.getAudioBufferRef().getNumSamples(), 0);
    // NOLINTEND(bugprone-use-after-move)
}

// Assigning a track reports each of its four values; constructing and copying report nothing.
TEST_F(KvTrackTest, AssignmentReportsTheValues)
{
    // Listens before the first track is made, so the zero below covers both constructing and
    // copying.
    KV::Test::KvRecordingClient client;
    KvTrack a(master_name, "A", 1, 2);
    KvTrack b(a);
    EXPECT_EQ(client.count(), 0u);
    KvTrack c;
    c = a;
    // A set shows which values were reported, not how often or in what order.
    std::set<ItemId> items;
    for (const auto& notification : client.received())
        if (const auto item = std::dynamic_pointer_cast<KvNotificationData_Item>(notification))
            items.insert(item->getItemId());
    EXPECT_EQ(items, (std::set<ItemId>{ItemId::TrackTitle, ItemId::MasterFile, ItemId::StartSample, ItemId::SampleCount}));
    EXPECT_EQ(c.getTrackTitle(), "A");
    EXPECT_EQ(c.getStartSample(), 1);
}

// Audio read from the master file leaves memory and comes back bit for bit,
// in the track and in a copy made while it was out; audio written into the
// track cannot be read again and stays.
TEST_F(KvTrackTest, ReleasedAudioComesBackBitForBit)
{
    writeWav(master(), file_length);
    const KvStereoBuffer whole = wholeFile(master());
    KvTrack track(master_name, "T", 123, 2000);
    track.readMasterFile();

    // Release is allowed here because the buffer holds just what the master file can give back.
    track.releaseAudio();
    EXPECT_FALSE(track.isAudioInMemory());
    EXPECT_EQ(track.getSizeInBytes(), 0);
    // Copying does not bring the audio in: the copy is out of memory as well and later reads the
    // file for itself.
    const KvTrack copy(track);
    EXPECT_FALSE(copy.isAudioInMemory());

    {
        // A paint never waits for the disk: on the message thread the audio
        // stays out and reads as empty.
        const KV::Test::KvExpectedFailedChecks message_thread_read("never read on the message thread");
        EXPECT_EQ(track.getAudioBufferRefConst().getNumSamples(), 0);
        EXPECT_FALSE(track.isAudioInMemory());
    }
    KV::Test::runOnWorker([&] {
        // The cast gives both pointers the same type, which the braced list needs, and makes the
        // access const, so that it counts as reading.
        for (const KvTrack* reader : {static_cast<const KvTrack*>(&track), &copy})
        {
            const auto& audio = reader->getAudioBufferRefConst();
            EXPECT_TRUE(reader->isAudioInMemory());
            EXPECT_EQ(audio.getNumSamples(), 2000);
            EXPECT_TRUE(sameStretch(audio, whole, 123, 2000));
            // JUCE treats a buffer flagged as cleared as silent and may skip its samples, so a
            // reload that left the flag set would lose audio that is there.
            EXPECT_FALSE(audio.hasBeenCleared());
        }
    });
    EXPECT_EQ(track.getSizeInBytes(), 2000 * 2 * 4);

    // Written through the writing accessor: no longer the file's, so it stays.
    track.getAudioBufferRef().setSample(0, 0, 0.75f);
    track.releaseAudio();
    EXPECT_TRUE(track.isAudioInMemory());
    EXPECT_EQ(track.getAudioBufferRefConst().getSample(0, 0), 0.75f);

    // This audio was filled by hand and its file does not exist, so dropping it would lose it for
    // good; the release therefore does nothing.
    KvTrack filled("no-such-file", "F", 0, 10);
    filled.getAudioBufferRef().setSize(2, 10);
    filled.releaseAudio();
    EXPECT_TRUE(filled.isAudioInMemory());
    EXPECT_EQ(filled.getAudioBufferRefConst().getNumSamples(), 10);
}

// A load followed by someone hears of the bytes read, part by part (a
// million frames each), and stops between two parts when asked: the audio
// then stays out.
TEST_F(KvTrackTest, ALoadTellsHowFarItGotAndStopsWhenAsked)
{
    // Two full parts of 1048576 frames and a rest of 1000 make 2098152 frames, so the load has
    // three parts.
    constexpr int frames = 2 * (1 << 20) + 1000;
    writeWav(master(), frames);
    KvTrack track(master_name, "T", 0, frames);
    track.readMasterFile();
    track.releaseAudio();
    const std::int64_t bytes = std::int64_t{frames} * 2 * 4;

    // Atomic because the callback counts on the worker while the test reads the value here.
    std::atomic<int> asked{0};
    // Answers no to the first question and yes to the second, so one part is read before the load
    // stops. The empty callback means that no progress is wanted.
    KV::Data::KvSideLoadMonitor stopping(bytes, {}, [&asked] { return asked++ >= 1; });
    KV::Test::runOnWorker([&] { EXPECT_FALSE(track.loadAudio(&stopping)); });
    EXPECT_FALSE(track.isAudioInMemory());
    EXPECT_EQ(asked.load(), 2) << "asked before each part, stopped before the second";

    std::vector<int> percents;
    KV::Data::KvSideLoadMonitor following(bytes, [&percents](int percent) { percents.push_back(percent); }, {});
    KV::Test::runOnWorker([&] { EXPECT_TRUE(track.loadAudio(&following)); });
    EXPECT_TRUE(track.isAudioInMemory());
    // 1048576 of 2098152 frames is 49 %, 2097152 of them 99 %, then all.
    EXPECT_EQ(percents, (std::vector<int>{49, 99, 100}));
}

// Audio that left memory and whose master file can no longer be read raises
// the file error naming the file, on every access: never silence.
TEST_F(KvTrackTest, ReleasedAudioWithoutItsMasterFileRaisesTheFileError)
{
    // The shortened file is still valid audio, but the track needs 100 + 1000 = 1100 samples and
    // it holds 500.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"missing", [this] { master().deleteFile(); }},
        {"text", [this] { master().replaceWithText("no audio"); }},
        {"shorter", [this] { writeWav(master(), 500); }},
    };
    for (const auto& [label, damage] : cases)
    {
        SCOPED_TRACE(label);
        writeWav(master(), file_length);
        KvTrack track(master_name, "T", 100, 1000);
        track.readMasterFile();
        track.releaseAudio();
        damage();
        // The second attempt shows that a failed load is not remembered as done: the audio is
        // still out, and asking again raises the error again.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            Raised raised;
            // Needs a worker, since on the message thread the access would give an empty buffer
            // without trying the file. The error is caught inside, on the thread that raises it.
            KV::Test::runOnWorker([&] {
                try
                {
                    // The access itself starts the load; its result is of no interest here.
                    static_cast<void>(track.getAudioBufferRefConst());
                }
                catch (const KV::ErrorHandling::KvError& error)
                {
                    raised.code = error.getErrorData()->getErrorCode();
                    KV::ErrorHandling::KvErrorHandler::clearError(error.getErrorData());
                }
            });
            EXPECT_EQ(raised.code, Corrupt);
            EXPECT_FALSE(track.isAudioInMemory());
        }
        master().deleteFile();
    }
}

// Readers share the project-data read lock, so several may ask for audio
// that is out at once: each gets all of it.
TEST_F(KvTrackTest, ReadersBringingAudioBackAtOnceEachGetAllOfIt)
{
    writeWav(master(), file_length);
    const KvStereoBuffer whole = wholeFile(master());
    KvTrack track(master_name, "T", 0, file_length);
    track.readMasterFile();
    track.releaseAudio();

    constexpr int reader_count = 4;
    std::promise<void> start;
    // A shared future can be copied into each reader, and a single set_value then lets them all
    // go. Without this gate the first reader might finish loading before the last one has started.
    const std::shared_future<void> go = start.get_future().share();
    std::vector<std::future<bool>> readers;
    for (int r = 0; r < reader_count; ++r)
        readers.push_back(std::async(std::launch::async, [&track, &whole, go] {
            go.wait();
            // The const reference selects the reading accessor, the one that brings audio back and
            // may be used by several threads at once.
            const KvTrack& reader = track;
            return sameStretch(reader.getAudioBufferRefConst(), whole, 0, file_length);
        }));
    start.set_value();
    for (auto& reader : readers)
    {
        // The time limit turns readers that block one another into a reported failure at this
        // point.
        ASSERT_EQ(reader.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_TRUE(reader.get());
    }
    EXPECT_TRUE(track.isAudioInMemory());
}
