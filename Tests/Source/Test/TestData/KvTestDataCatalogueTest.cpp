/*
 * Tests the table of test data and the generator that writes its files. Two tests check the table
 * alone; the others share one running engine and two ci-profile outputs, made once for the suite,
 * of which the first is read back and the second serves for byte comparison. Each audio file is
 * decoded into a float buffer by a route chosen by its format, so one set of length, peak and
 * waveform checks serves WAV, FLAC and CAF. Project files are checked as folder contents, as zip
 * archives and finally by loading them in the engine.
 */
#include "Components/FileHandlers/KvFFmpegAudioFormat.h"
#include "Components/ProjectHandling/KvProjectFileVersionHandler.h"
#include "Components/ProjectHandling/KvProjectProcessing.h"
#include "Infrastructure/Threading/KvSynchronizationId.h"
#include "Source/Components/ProjectHandling/KvAnnouncedMessages.h"
#include "Source/Components/ProjectHandling/KvProjectHandlingTestEnvironment.h"
#include "Test/TestData/KvHashReference.h"
#include "Test/TestData/KvTestDataCatalogue.h"
#include "Test/TestData/KvTestDataGenerator.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

using KV::Test::Util::KvTestAudioFile;
using KV::Test::Util::KvTestDataCatalogue;
using KV::Test::Util::KvTestDataGenerator;
using KV::Test::Util::KvTestProjectFile;
using KV::Test::Util::KvTestingPaths;

namespace
{
// Picks a name not yet in use, so files left by an aborted run do not mix with new ones. The
// caller deletes the folder.
juce::File scratchFolder(const char* name)
{
    auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile(name, "");
    folder.createDirectory();
    return folder;
}

// FLAC written by the framework, decoded by FFmpeg's own FLAC decoder
// directly (the application's FFmpeg reader takes MP3 and CAF only).
struct FlacContent
{
    int sample_rate = 0;
    // Depth of the stored signal, not the width of the decoder's sample type: a 24-bit file is
    // decoded to 32-bit integers but still reports 24 here.
    int bits = 0;
    juce::AudioBuffer<float> samples;
};

// Opens the container, opens a decoder for its one stream, then feeds it packet by packet and
// collects one float vector per channel. Rate and depth are filled in before decoding starts, so
// the content counts only when the result is true.
bool readFlacThroughFFmpeg(const juce::File& file, FlacContent& content)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.getFullPathName().toRawUTF8(), av_find_input_format("flac"), nullptr) < 0)
        return false;
    // The closing function takes the address of the pointer, so the owner holds that address and
    // not the context itself. It covers every return from here on.
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> format_owner(&format, avformat_close_input);
    // Exactly one stream is accepted, since stream 0 is taken as the audio below. An embedded
    // cover picture would appear as a further stream and fail here.
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams != 1)
        return false;
    const AVCodecParameters* parameters = format->streams[0]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr || parameters->codec_id != AV_CODEC_ID_FLAC)
        return false;
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    // Declared after the format owner and so destroyed before it: the decoder goes first, then the
    // container.
    std::unique_ptr<AVCodecContext*, void (*)(AVCodecContext**)> decoder_owner(&decoder, avcodec_free_context);
    if (avcodec_parameters_to_context(decoder, parameters) < 0 || avcodec_open2(decoder, codec, nullptr) < 0)
        return false;
    content.sample_rate = parameters->sample_rate;
    content.bits = parameters->bits_per_raw_sample;
    const int channels = parameters->ch_layout.nb_channels;
    std::vector<std::vector<float>> decoded(static_cast<std::size_t>(channels));
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = true;
    // Takes every frame the decoder has ready. One packet may give no frame or several, and any
    // non-zero result, including "needs more input", ends the loop.
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0)
        {
            const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format)) != 0;
            const auto packed = static_cast<AVSampleFormat>(frame->format);
            // Only 16- and 32-bit integer samples are understood, packed or planar. With any other
            // type the flag drops, nothing more is stored and the whole read fails.
            const bool wide = av_get_packed_sample_fmt(packed) == AV_SAMPLE_FMT_S32;
            if (!wide && av_get_packed_sample_fmt(packed) != AV_SAMPLE_FMT_S16)
                ok = false;
            for (int n = 0; ok && n < frame->nb_samples; ++n)
                for (int c = 0; c < channels; ++c)
                {
                    const uint8_t* plane = frame->extended_data[planar ? c : 0];
                    // Planar data has one plane per channel, packed data has all channels in plane
                    // 0. In packed stereo, frame 3 of channel 1 lies at index 3 * 2 + 1 = 7.
                    const int index = planar ? n : n * channels + c;
                    // FFmpeg puts 24-bit samples in the upper bits of the 32-bit integer, so the
                    // divisor 2^31 fits them too: 0x400000 arrives as 0x40000000 and gives 0.5.
                    const double value = wide ? reinterpret_cast<const int32_t*>(plane)[index] / 2147483648.0
                                              : reinterpret_cast<const int16_t*>(plane)[index] / 32768.0;
                    decoded[static_cast<std::size_t>(c)].push_back(static_cast<float>(value));
                }
        }
    };
    while (ok && av_read_frame(format, packet) >= 0)
    {
        // The decoder is drained after each packet, so it has room for the next one. A refused
        // packet therefore counts as an error and not as a request to try again.
        if (avcodec_send_packet(decoder, packet) < 0)
            ok = false;
        // The packet object is used again for each read, so its reference to the data must be
        // dropped first or every packet would leak.
        av_packet_unref(packet);
        drain();
    }
    // A null packet marks the end of the stream, which makes the decoder hand out frames it still
    // holds back. Without this and the second drain the last samples could be missing.
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    // The channel check also guards the access to the first vector below.
    if (!ok || channels == 0)
        return false;
    // Each decoded frame adds one value to every channel, so the first channel's length holds for
    // all.
    content.samples.setSize(channels, static_cast<int>(decoded[0].size()));
    for (int c = 0; c < channels; ++c)
        content.samples.copyFrom(c, 0, decoded[static_cast<std::size_t>(c)].data(), content.samples.getNumSamples());
    return true;
}

// A reading of a WAV file written here from its bytes, independent of the
// framework's reader: integer PCM of 8 to 32 bits and 32-bit float.
struct WavContent
{
    int sample_rate = 0;
    int channels = 0;
    // Bits one sample takes up in the file, from which the byte width follows: 24 gives 3.
    int bits = 0;
    bool is_float = false;
    juce::AudioBuffer<float> samples;
};

// Walks the chunks from the start and returns true at the first data chunk that follows a format
// chunk. Without such a pair the result is false.
bool readWav(const juce::File& file, WavContent& content)
{
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes) || bytes.getSize() < 12)
        return false;
    const auto* data = static_cast<const unsigned char*>(bytes.getData());
    const auto u16 = [&](std::size_t at) { return data[at] | (data[at + 1] << 8); };
    const auto u32 = [&](std::size_t at) {
        // The top byte is widened to unsigned before its shift, since a byte of 0x80 or more
        // shifted by 24 would not fit a signed int.
        return static_cast<std::uint32_t>(data[at] | (data[at + 1] << 8) | (data[at + 2] << 16)) |
               (static_cast<std::uint32_t>(data[at + 3]) << 24);
    };
    // The 12-byte head is "RIFF", a length and "WAVE". The length is not used; the walk is bounded
    // by the bytes loaded.
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    std::size_t at = 12;
    while (at + 8 <= bytes.getSize())
    {
        const std::uint32_t size = u32(at + 4);
        const std::size_t body = at + 8;
        if (std::memcmp(data + at, "fmt ", 4) == 0)
        {
            // Within the chunk body the format tag lies at offset 0, the channels at 2, the sample
            // rate at 4 and the bits per sample at 14.
            int tag = u16(body);
            content.channels = u16(body + 2);
            content.sample_rate = static_cast<int>(u32(body + 4));
            content.bits = u16(body + 14);
            // The extensible form names its real format further on: the first two bytes of the
            // sub-format at offset 24 hold the usual tag, 1 for integer PCM or 3 for float.
            if (tag == 0xFFFE)
                tag = u16(body + 24);
            content.is_float = tag == 3;
        }
        else if (std::memcmp(data + at, "data", 4) == 0 && content.channels > 0)
        {
            // The layout comes from the format chunk, so a data chunk met before it is passed
            // over. In 24-bit stereo a frame takes 3 * 2 = 6 bytes, so 600 bytes give 100 frames;
            // an incomplete last frame is dropped by the division.
            const int width = content.bits / 8;
            const int frames = static_cast<int>(size / (width * content.channels));
            content.samples.setSize(content.channels, frames);
            for (int n = 0; n < frames; ++n)
                for (int c = 0; c < content.channels; ++c)
                {
                    // Samples are interleaved by channel. In 24-bit stereo, frame 2 of channel 1
                    // starts (2 * 2 + 1) * 3 = 15 bytes into the body.
                    const std::size_t p = body + (static_cast<std::size_t>(n) * content.channels + c) * width;
                    double value = 0.0;
                    if (content.is_float)
                    {
                        // The bits are assembled as an integer and copied into the float, which
                        // needs no alignment of the file data and no pointer cast.
                        const std::uint32_t raw = u32(p);
                        float f = 0.0f;
                        std::memcpy(&f, &raw, sizeof f);
                        value = f;
                    }
                    else if (width == 1)
                        value = (data[p] - 128) / 128.0;
                    else
                    {
                        // Wider integers are signed and little-endian, unlike 8-bit samples, which
                        // are unsigned with silence at 128. The bytes are gathered in 64 bits, so
                        // even the 32-bit case has room for the sign step.
                        std::int64_t raw = 0;
                        for (int i = 0; i < width; ++i)
                            raw |= static_cast<std::int64_t>(data[p + i]) << (8 * i);
                        // Extends the sign by hand. For 24 bits, FF FF FF gathers to 16777215; its
                        // bit 23 is set, so 16777216 is taken off and -1 remains.
                        if (raw & (std::int64_t{1} << (8 * width - 1)))
                            raw -= std::int64_t{1} << (8 * width);
                        // Divides by half the range, so the lowest 16-bit value -32768 gives
                        // exactly -1.0 and the highest, 32767, stays just below 1.0.
                        value = static_cast<double>(raw) / static_cast<double>(std::int64_t{1} << (8 * width - 1));
                    }
                    content.samples.setSample(c, n, static_cast<float>(value));
                }
            return true;
        }
        // Chunks start at even offsets, so an odd size is followed by one padding byte: a body of
        // 5 bytes takes up 6.
        at = body + size + (size & 1);
    }
    return false;
}

std::string extension(KvTestAudioFile::Format format)
{
    // There is no default branch, so a compiler can warn when a format is added to the enumeration
    // but not here.
    switch (format)
    {
    case KvTestAudioFile::Format::Wav:
        return ".wav";
    case KvTestAudioFile::Format::Flac:
        return ".flac";
    case KvTestAudioFile::Format::Caf:
        return ".caf";
    }
    return {};
}
} // namespace

TEST(KvTestDataCatalogue, HoldsEveryFileOfEverySetOnce)
{
    // Keyed by relative path, so inserting fails when two entries of the table would write the
    // same file.
    std::map<std::string, const KvTestAudioFile*> by_path;
    for (const auto& file : KvTestDataCatalogue::audioFiles())
    {
        EXPECT_TRUE(by_path.emplace(file.relativePath(), &file).second) << file.relativePath();
        EXPECT_TRUE(juce::String(file.relativePath()).endsWithIgnoreCase(extension(file.format))) << file.relativePath();
    }
    // The other direction: each file a set names must have an entry, or the generator would not
    // make it. Several sets may share one entry.
    for (const auto* set : KvTestDataCatalogue::audioSets())
        for (std::size_t i = 0; i < set->m_files.size(); ++i)
        {
            const std::string path = KvTestingPaths::joinPaths(KvTestingPaths::NextCloudAudioPath, set->m_folder, set->m_files[i]);
            EXPECT_EQ(by_path.count(path), 1u) << set->m_name << ": " << path;
        }
    // The lists reach every audio set; the one-side set is used on its own.
    EXPECT_EQ(KvTestDataCatalogue::audioSets().size(), 12u + 2u + 1u);
}

// The large-project case lays out four sides of the one-side set and must not
// overrun the default record. Worked example: a side of 19 min of this music
// at 96 kHz overran it by 13 %, so the record holds about 1140 s / 1.13 =
// 1009 s. The set's files are looked up by path, as the generator writes
// them: its first track is another set's entry.
TEST(KvTestDataCatalogue, OneSideSetFillsMostOfOneSideOfTheDefaultRecord)
{
    using KV::Test::AutomatedTest::TestData::AudioFiles_96k_OneSideFull;
    // Comes to about 1009 s, so the sum of the set's lengths must lie above 807 s and at most at
    // 958 s. The upper limit keeps a margin below the record's capacity.
    constexpr double record_seconds = 1140.0 / 1.13;
    double seconds = 0.0;
    for (std::size_t i = 0; i < AudioFiles_96k_OneSideFull.m_files.size(); ++i)
    {
        const auto& file = KvTestDataCatalogue::audioFile(&AudioFiles_96k_OneSideFull, i);
        // The full profile counts here, since the ci profile takes its own lengths from the table.
        // Frames are divided by each file's own rate before adding.
        seconds += static_cast<double>(KvTestDataGenerator::frameCount(file, KvTestDataCatalogue::Profile::Full)) /
                   file.sample_rate;
    }
    EXPECT_GT(seconds, 0.8 * record_seconds);
    EXPECT_LE(seconds, 0.95 * record_seconds);
}

// The ci profile generated twice, once for the whole suite, inside the
// engine's services (the project writer needs them), which then load the
// project files as the application does.
class KvTestDataGenerated : public ::testing::Test
{
protected:
    // The order matters: the engine must be ready, have a first project and be idle before the
    // generator runs within its services.
    static void SetUpTestSuite()
    {
        s_engine = std::make_unique<KV::Test::KvProjectHandlingTestEnvironment>();
        ASSERT_TRUE(s_engine->isReady());
        ASSERT_TRUE(s_engine->startFirstProject());
        ASSERT_TRUE(s_engine->waitUntilIdle());
        s_first = scratchFolder("KvTestDataFirst");
        s_second = scratchFolder("KvTestDataSecond");
        const auto started = std::chrono::steady_clock::now();
        // An empty text means success. The texts are kept and not asserted here, because SetUp
        // checks them before each test.
        s_errors[0] = KvTestDataGenerator::generate(s_first, KvTestDataCatalogue::Profile::Ci);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("ci profile generated in %.1f s\n", seconds);
        // The second run uses the same process and engine but another folder, so state carried
        // over from the first run, or a folder name written into a file, would show as a byte
        // difference.
        s_errors[1] = KvTestDataGenerator::generate(s_second, KvTestDataCatalogue::Profile::Ci);
    }

    // The engine is destroyed here, with the suite, because a static member would otherwise live
    // on until the program ends.
    static void TearDownTestSuite()
    {
        s_first.deleteRecursively();
        s_second.deleteRecursively();
        s_engine.reset();
    }

    // A fatal failure here keeps the test body from running, so no test reads the output of a
    // failed generation.
    void SetUp() override
    {
        ASSERT_EQ(s_errors[0], "");
        ASSERT_EQ(s_errors[1], "");
    }

    // Static because the test framework builds a new fixture object for each test, while engine
    // and folders must last for the whole suite.
    static inline std::unique_ptr<KV::Test::KvProjectHandlingTestEnvironment> s_engine;
    static inline juce::File s_first;
    static inline juce::File s_second;
    static inline std::string s_errors[2];
};

// Each file read back through FFmpeg (not the writer that made it) against
// the table and the formulas; a second run gives the same bytes.
TEST_F(KvTestDataGenerated, GeneratedFilesPassTheirChecksAndRepeatExactly)
{
    const juce::File& first = s_first;
    const juce::File& second = s_second;
    KV::FileHandling::KvFFmpegAudioFormat ffmpeg;
    for (const auto& file : KvTestDataCatalogue::audioFiles())
    {
        const juce::String path(file.relativePath());
        const juce::File made = first.getChildFile(path);
        SCOPED_TRACE(file.relativePath());
        ASSERT_TRUE(made.existsAsFile());
        juce::MemoryBlock a, b;
        ASSERT_TRUE(made.loadFileAsData(a));
        ASSERT_TRUE(second.getChildFile(path).loadFileAsData(b));
        EXPECT_TRUE(a == b) << "two runs differ";

        const auto frames = KvTestDataGenerator::frameCount(file, KvTestDataCatalogue::Profile::Ci);
        // The expected length is worked out again from the table: an entry of half a second at
        // 44100 Hz must have 22050 frames.
        EXPECT_EQ(frames, static_cast<juce::int64>(std::llround(file.ci_seconds * file.sample_rate)));
        juce::AudioBuffer<float> samples;
        if (file.format == KvTestAudioFile::Format::Wav)
        {
            WavContent wav;
            ASSERT_TRUE(readWav(made, wav));
            EXPECT_EQ(wav.sample_rate, file.sample_rate);
            EXPECT_EQ(wav.bits, file.bits);
            // 32-bit WAV files must be float and the narrower ones integer PCM; 32-bit integers
            // would fail here.
            EXPECT_EQ(wav.is_float, file.bits == 32);
            EXPECT_EQ(wav.channels, 2);
            // Each branch leaves its samples in the one common buffer, so the checks after the
            // branches do not depend on the format.
            samples = std::move(wav.samples);
        }
        else if (file.format == KvTestAudioFile::Format::Flac)
        {
            FlacContent flac;
            ASSERT_TRUE(readFlacThroughFFmpeg(made, flac));
            EXPECT_EQ(flac.sample_rate, file.sample_rate);
            EXPECT_EQ(flac.bits, file.bits);
            EXPECT_EQ(flac.samples.getNumChannels(), 2);
            samples = std::move(flac.samples);
        }
        else
        {
            // CAF, written by our own writer, through the application's FFmpeg reader.
            std::unique_ptr<juce::AudioFormatReader> reader(ffmpeg.createReaderFor(new juce::FileInputStream(made), true));
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ(reader->sampleRate, file.sample_rate);
            EXPECT_EQ(reader->numChannels, 2u);
            samples.setSize(2, static_cast<int>(reader->lengthInSamples));
            ASSERT_TRUE(reader->read(&samples, 0, samples.getNumSamples(), 0, true, true));
        }
        EXPECT_EQ(samples.getNumSamples(), frames);
        const float peak = std::max(samples.getMagnitude(0, 0, samples.getNumSamples()),
                                    samples.getMagnitude(1, 0, samples.getNumSamples()));
        // What is expected of the waveform depends on the table's signal kind. The peak is the
        // larger one of both channels.
        switch (file.signal)
        {
        case KvTestAudioFile::Signal::Sine:
        {
            // Independent reference: the sine computed here in double.
            double worst = 0.0;
            // Every seventh frame is compared, on both channels, with a sine that starts at phase
            // zero. At 1000 Hz and 48000 Hz, frame 84 lies 1.75 periods in, so -1 is expected
            // there.
            for (int n = 0; n < samples.getNumSamples(); n += 7)
            {
                const double expected = std::sin(2.0 * 3.14159265358979323846 * file.frequency * n / file.sample_rate);
                worst = std::max({worst, std::abs(samples.getSample(0, n) - expected),
                                  std::abs(samples.getSample(1, n) - expected)});
            }
            // The limit lets float or 24-bit rounding through (about 6e-8) but not 16-bit rounding
            // (about 1.5e-5).
            EXPECT_LT(worst, 1e-6);
            EXPECT_GT(peak, 0.999f) << "full scale";
            break;
        }
        case KvTestAudioFile::Signal::Music:
        {
            // The peak may miss 0.5 by one step of the sample format: 1/32768, about 3e-5, for 16
            // bits. From 24 bits on a fixed 1e-4 applies.
            const double quantum = file.bits >= 24 ? 1e-4 : 1.0 / (1 << (file.bits - 1));
            EXPECT_NEAR(peak, 0.5, quantum) << "-6 dBFS";
            EXPECT_GT(samples.getRMSLevel(0, 0, samples.getNumSamples()), 0.05f) << "not silence";
            break;
        }
        case KvTestAudioFile::Signal::MusicClipped:
        {
            // Counts from 0.9999 and not from 1.0, since the highest integer sample stays below
            // full scale: 32767/32768 is about 0.99997.
            int clipped = 0;
            for (int n = 0; n < samples.getNumSamples(); ++n)
                clipped += std::abs(samples.getSample(0, n)) >= 0.9999f;
            // More than one frame in a thousand must be at the limit, so for 48000 frames at least
            // 49. A single full-scale peak is not enough.
            EXPECT_GT(clipped, samples.getNumSamples() / 1000) << "hard clipped";
            EXPECT_LE(peak, 1.0f);
            break;
        }
        }
    }
}

// The table names every project set and every older release's folder; each
// folder holds the table's project files and nothing else (the self-test
// loads whatever a version folder holds); a second run gives the same bytes.
TEST_F(KvTestDataGenerated, ProjectFilesLieAloneInTheirFoldersAndRepeatExactly)
{
    using namespace KV::Test::AutomatedTest::TestData;
    // File names by folder, where the empty folder name stands for the top project folder. A
    // repeated name within a folder fails its insertion.
    std::map<std::string, std::set<std::string>> expected;
    for (const auto& project : KvTestDataCatalogue::projectFiles())
        EXPECT_TRUE(expected[project.folder].insert(project.file).second) << project.relativePath();
    // Looking up a folder the table lacks yields an empty set, so a missing entry shows as a
    // failed count.
    for (const auto* set : {&ProjectFile_44_32, &ProjectFile_48_24, &ProjectFile_88_24, &ProjectFile_96_24,
                            &HashReferenceProject})
        EXPECT_EQ(expected[set->m_folder].count(set->m_files.front()), 1u) << set->m_name;
    for (const auto& version : AllProjectFileVersions)
        EXPECT_FALSE(expected[version].empty()) << version;

    const juce::File root = s_first.getChildFile(KvTestingPaths::KV_ProjectFilesPath);
    for (const auto& [folder, files] : expected)
    {
        SCOPED_TRACE(folder);
        const juce::File directory = folder.empty() ? root : root.getChildFile(juce::String(folder));
        std::set<std::string> found;
        // Hidden files count; the top folder holds the other folders besides its files.
        for (const auto& entry : directory.findChildFiles(
                 folder.empty() ? juce::File::findFiles : juce::File::findFilesAndDirectories, false, "*"))
            found.insert(entry.getFileName().toStdString());
        // Comparing whole sets finds a missing file as well as an extra one.
        EXPECT_EQ(found, files);
        for (const auto& file : files)
        {
            juce::MemoryBlock a, b;
            ASSERT_TRUE(directory.getChildFile(juce::String(file)).loadFileAsData(a));
            ASSERT_TRUE(s_second.getChildFile(KvTestingPaths::KV_ProjectFilesPath)
                            .getChildFile(juce::String(KvTestingPaths::joinPaths(folder, file)))
                            .loadFileAsData(b));
            EXPECT_TRUE(a == b) << file << ": two runs differ";
        }
    }
}

// An older bundle holds, at its top level, "config.json" carrying its
// release's version text, which the version rules map to the first older
// format (1.0.0 and 1.0.1) or the second (1.1.0), beside its master files.
TEST_F(KvTestDataGenerated, OlderBundlesCarryTheirReleasesVersion)
{
    using Version = KV::ProjectHandling::KvProjectFileVersionHandler::Version;
    // The lookup at the end of the loop throws for a version text not listed here, so a new older
    // release needs its own line.
    const std::map<std::string, Version> formats{
        {"1.0.0", Version::V1_0_1}, {"1.0.1", Version::V1_0_1}, {"1.1.0", Version::V1_1_0}};
    const juce::File scratch = scratchFolder("KvTestDataOlder");
    int older = 0;
    for (const auto& project : KvTestDataCatalogue::projectFiles())
    {
        if (project.format == KvTestProjectFile::Format::Current)
            continue;
        SCOPED_TRACE(project.relativePath());
        ++older;
        // Only a folder whose name starts with "v" is tied to the version: "v1.0.1" must hold a
        // bundle of 1.0.1. Other folders may hold any listed version.
        if (project.folder.rfind("v", 0) == 0)
        {
            EXPECT_EQ(project.folder, "v" + project.version);
        }
        juce::ZipFile zip(s_first.getChildFile(juce::String(project.relativePath())));
        std::set<std::string> entries;
        for (int i = 0; i < zip.getNumEntries(); ++i)
            entries.insert(zip.getEntry(i)->filename.toStdString());
        // Everything but the configuration counts as a master file; the checks below demand the
        // one and at least one of the other.
        const int masters = static_cast<int>(entries.size()) - 1;
        EXPECT_EQ(entries.count("config.json"), 1u);
        EXPECT_GE(masters, 1);
        for (const auto& entry : entries)
            EXPECT_EQ(entry.find('/'), std::string::npos) << entry;

        const juce::File config = scratch.getChildFile("config.json");
        // The copy from the previous bundle goes first, so the file read below can only come from
        // this one.
        config.deleteFile();
        ASSERT_TRUE(zip.uncompressEntry(zip.getIndexOfFileName("config.json"), scratch).wasOk());
        // Checked twice: as the raw text in the file, and as the format the application derives
        // from it.
        EXPECT_EQ(juce::JSON::parse(config)["ProjectVersion"].toString().toStdString(), project.version);
        EXPECT_EQ(KV::ProjectHandling::KvProjectFileVersionHandler::getProjectFileVersion(config),
                  formats.at(project.version));
    }
    // Guards against a loop that skips too much: with no older entry in the table, the checks
    // above would pass without having run.
    EXPECT_EQ(older, 4);
    scratch.deleteRecursively();
}

// Every project file loads as the application loads it, the older bundles
// through the reader of the older format, with the table's sides, tracks per
// side and rate; only the hash reference project is laid out, so its load
// generates the groove.
TEST_F(KvTestDataGenerated, EveryProjectLoadsWithTheTablesCounts)
{
    using namespace KV::ProjectHandling;
    // Lives across all loads and is cleared after each one, so an error is reported under the
    // project that caused it.
    KV::Test::KvAnnouncedErrors errors;
    for (const auto& project : KvTestDataCatalogue::projectFiles())
    {
        SCOPED_TRACE(project.relativePath());
        const juce::File file = s_first.getChildFile(juce::String(project.relativePath()));
        ASSERT_TRUE(s_engine->run(std::make_shared<KvEventLoadProject>(file, KV::Threading::SynchronizationId::LoadProject),
                                  std::chrono::minutes(5)));
        // Comes before the error records are read, so that errors which arrive by posted message
        // are counted for this project.
        ASSERT_TRUE(KV::Test::deliverPosted());
        for (const auto& error : errors.records())
            ADD_FAILURE() << "error " << error->getErrorCode() << ": " << error->getPublicText();
        errors.clear();
        EXPECT_EQ(s_engine->handler().getProjectFile(), file);
        // Only an older bundle leaves a "config.json" in the working directory, which shows which
        // format was unpacked.
        EXPECT_EQ(s_engine->handler().getWorkingDirectory().getChildFile("config.json").existsAsFile(),
                  project.format == KvTestProjectFile::Format::Older);
        EXPECT_EQ(KV::Audio::KvSampleRateHandler::getSampleRate(), project.sampleRate());
        EXPECT_EQ(s_engine->state().hasFlags(ProjectStateFlags::HasGrooveData), project.laid_out);

        // Built without locking and then tried, so a refused lock ends the test with a failure. It
        // is destroyed at the end of each pass, before the next project is loaded.
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(AccessType::Read));
        const auto& data = lock.getAccess().getProjectDataConst();
        // One entry per side, so a single comparison covers both counts: {3, 2} means two sides,
        // with three tracks and two.
        std::vector<int> tracks;
        for (int side = 0; side < data.getNumSides(); ++side)
            tracks.push_back(data.getSideRefConst(side).getTrackCount());
        EXPECT_EQ(tracks, project.tracksPerSide());
        if (project.laid_out)
        {
            // The committed digests, which the script made with md5sum, agree
            // with the engine's groove hash and with the preview hashed here.
            const auto& side = data.getSideRefConst(0);
            EXPECT_EQ(side.getGrooveBufferRefConst().getHash().toStdString(),
                      std::string(KV::Test::AutomatedTest::TestData::HashReferenceGrooveDigest));
            const auto& preview = side.getPreviewBufferRefConst();
            ASSERT_EQ(preview.getNumChannels(), 2);
            // Each channel's raw float bytes are hashed, the two hex texts are joined to 64
            // characters, and that text is hashed again. Hashing the binary digests instead would
            // give another result.
            juce::String digests;
            for (int channel = 0; channel < 2; ++channel)
                digests += juce::MD5(preview.getReadPointer(channel),
                                     sizeof(float) * static_cast<std::size_t>(preview.getNumSamples()))
                               .toHexString();
            EXPECT_EQ(juce::MD5(digests.toUTF8()).toHexString().toStdString(),
                      std::string(KV::Test::AutomatedTest::TestData::HashReferencePreviewDigest));
        }
    }
}
