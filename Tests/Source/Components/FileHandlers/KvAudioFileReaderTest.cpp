#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "Components/FileHandlers/KvAudioFileReader.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "KvAudioChunkFixtures.h"
#include "KvAudioFixtureWriter.h"
#include "Source/Components/FileHandlers/KvFileHandlersTestSupport.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"

using KV::Data::KvStereoBuffer;
using KV::Test::addFrames;
using KV::Test::AiffBuilder;
using KV::Test::aiffWithMarkers;
using KV::Test::captureError;
using KV::Test::RiffBuilder;
using KV::Test::waveLabelledLast;
using KV::Test::waveWithCues;
using KV::Test::waveWithUnleavableLabelList;
using KV::Test::withFlacStatedLength;
using KV::Test::withOggStatedLength;

namespace
{
constexpr int sample_rate = 44100;
// Not a multiple of any codec's frame size.
constexpr int fixture_length = 44100 + 123;
constexpr int InvalidFormat = 57;
constexpr int Corrupt = 51;
constexpr int TooManyChannels = 63;
const juce::String master_name = "0123456789abcdef0123456789abcdef";

// Sines of different pitch per channel, on the 24-bit grid so that 24-bit and
// float codings hold them exactly.
juce::AudioBuffer<float> makeSignal(int length, int channels = 2)
{
    juce::AudioBuffer<float> audio(channels, length);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
        {
            const double value = 0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * (440.0 + 110.0 * channel) * i /
                                                 sample_rate);
            audio.setSample(channel, i, static_cast<float>(std::round(value * (1 << 23)) / (1 << 23)));
        }
    return audio;
}

// Coding error allowed by the writers' rounding: two steps of the coding.
constexpr float lsb16 = 2.0f / 32768;
constexpr float lsb24 = 2.0f / 8388608;

using Writer = std::function<bool(const juce::File&, const juce::AudioBuffer<float>&)>;

Writer juceWriter(std::function<juce::AudioFormat*()> make, int bits,
                  juce::StringPairArray metadata = juce::StringPairArray())
{
    return [make, bits, metadata](const juce::File& file, const juce::AudioBuffer<float>& audio) {
        std::unique_ptr<juce::AudioFormat> format(make());
        return KV::Test::writeAudioWithJuce(*format, file, audio, sample_rate, bits, metadata);
    };
}

Writer ffmpegWriter(std::string muxer, std::string encoder)
{
    return [muxer, encoder](const juce::File& file, const juce::AudioBuffer<float>& audio) {
        return KV::Test::writeAudioWithFFmpeg(file, audio, sample_rate, muxer, encoder);
    };
}

struct FormatCase
{
    const char* label;
    Writer write;
    const char* format_name;
    // Largest difference from the source signal; lossy codings are compared by RMS.
    float tolerance;
    bool lossy = false;
};

const juce::StringPairArray bwf_metadata = juce::WavAudioFormat::createBWAVMetadata(
    "Side A", "Kelvane test", "ref", juce::Time(2024, 0, 1, 0, 0), 0, "history");

const std::vector<FormatCase>& formatCases()
{
    static const std::vector<FormatCase> cases = {
        {"WAV 16-bit", juceWriter([] { return new juce::WavAudioFormat(); }, 16), "WAV file", lsb16},
        {"WAV 24-bit", juceWriter([] { return new juce::WavAudioFormat(); }, 24), "WAV file", lsb24},
        {"WAV float", juceWriter([] { return new juce::WavAudioFormat(); }, 32), "WAV file", 0.0f},
        {"BWF", juceWriter([] { return new juce::WavAudioFormat(); }, 24, bwf_metadata), "WAV file", lsb24},
        {"AIFF 24-bit", juceWriter([] { return new juce::AiffAudioFormat(); }, 24), "AIFF file", lsb24},
        {"FLAC 24-bit", juceWriter([] { return new juce::FlacAudioFormat(); }, 24), "FLAC file", lsb24},
        {"CAF PCM 16-bit", ffmpegWriter("caf", "pcm_s16be"), "FFmpeg file", lsb16},
        {"CAF ALAC", ffmpegWriter("caf", "alac"), "FFmpeg file", lsb24},
        {"MP3", ffmpegWriter("mp3", "libmp3lame"), "FFmpeg file", 0.02f, true},
    };
    return cases;
}

class KvAudioFileReaderTest : public ::testing::Test
{
protected:
    juce::File master() const { return m_scratch.file(master_name); }

    // The whole file read through a fresh reader.
    KvStereoBuffer readAll(const juce::File& file)
    {
        KvStereoBuffer buffer;
        KvAudioFileReader reader(file);
        reader.read(buffer, 0, 0, 0);
        return buffer;
    }

    // The bytes as the master file: no format takes them, reading raises InvalidFormat.
    void expectRefused(const juce::MemoryBlock& bytes)
    {
        ASSERT_TRUE(master().replaceWithData(bytes.getData(), bytes.getSize()));
        KvAudioFileReader reader(master());
        EXPECT_EQ(reader.getSampleCount(), 0);
        KvStereoBuffer buffer;
        EXPECT_EQ(captureError([&] { reader.read(buffer, 0, 0, 0); }).code, InvalidFormat);
    }

    KV::Test::KvMessagingTestEnvironment m_environment;
    KV::Test::KvScratchFolder m_scratch;
};

// Largest difference, and RMS difference, of two stretches.
std::pair<float, double> difference(const juce::AudioBuffer<float>& a, int a_start, const juce::AudioBuffer<float>& b,
                                    int b_start, int count)
{
    float largest = 0.0f;
    double sum = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < count; ++i)
        {
            const float d = std::abs(a.getSample(channel, a_start + i) - b.getSample(channel, b_start + i));
            largest = std::max(largest, d);
            sum += static_cast<double>(d) * d;
        }
    return {largest, std::sqrt(sum / (2.0 * count))};
}
} // namespace

// Each format, named without extension, is recognised by its content and read
// with its exact length.
TEST_F(KvAudioFileReaderTest, ReadsEachFormatByContentWithExactLength)
{
    const auto source = makeSignal(fixture_length);
    for (const auto& c : formatCases())
    {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(c.write(master(), source));
        KvAudioFileReader reader(master());
        EXPECT_EQ(reader.getFormatName(), c.format_name);
        EXPECT_EQ(reader.getSampleRate(), sample_rate);
        EXPECT_EQ(reader.getSampleCount(), fixture_length);

        KvStereoBuffer buffer;
        reader.read(buffer, 0, 0, 0);
        ASSERT_EQ(buffer.getNumChannels(), 2);
        ASSERT_EQ(buffer.getNumSamples(), fixture_length);
        const auto [largest, rms] = difference(buffer, 0, source, 0, fixture_length);
        if (c.lossy)
            EXPECT_LT(rms, c.tolerance); // also fails when the coder's delay is not removed
        else
            EXPECT_LE(largest, c.tolerance);
    }
}

TEST_F(KvAudioFileReaderTest, BroadcastWaveMetadataIsKept)
{
    ASSERT_TRUE(juceWriter([] { return new juce::WavAudioFormat(); }, 24, bwf_metadata)(master(), makeSignal(100)));
    KvAudioFileReader reader(master());
    EXPECT_EQ(reader.getMetadata()[juce::WavAudioFormat::bwavOriginator], "Kelvane test");
}

// Reading a stretch anywhere, in any order, gives exactly the samples of the
// whole file at that place.
TEST_F(KvAudioFileReaderTest, PositioningIsSampleAccurate)
{
    const auto source = makeSignal(fixture_length);
    for (const auto& c : formatCases())
    {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(c.write(master(), source));
        const KvStereoBuffer whole = readAll(master());
        ASSERT_EQ(whole.getNumSamples(), fixture_length);

        KvAudioFileReader reader(master());
        for (const int start : {30000, 17, 1152, 1153, 0, fixture_length - 1, 4095, 20000})
        {
            SCOPED_TRACE(start);
            const int count = std::min(500, fixture_length - start);
            KvStereoBuffer part;
            reader.read(part, 0, start, count);
            ASSERT_EQ(part.getNumSamples(), count);
            EXPECT_EQ(difference(part, 0, whole, start, count).first, 0.0f);
        }
    }
}

TEST_F(KvAudioFileReaderTest, MonoFileFillsBothChannels)
{
    const auto source = makeSignal(5000, 1);
    for (const auto& write : {juceWriter([] { return new juce::WavAudioFormat(); }, 24),
                              ffmpegWriter("mp3", "libmp3lame")})
    {
        ASSERT_TRUE(write(master(), source));
        const KvStereoBuffer buffer = readAll(master());
        ASSERT_EQ(buffer.getNumSamples(), 5000);
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ(buffer.getSample(0, i), buffer.getSample(1, i)) << i;
    }
}

// Files of a few samples keep their exact length in every format.
TEST_F(KvAudioFileReaderTest, ShortFilesKeepTheirLength)
{
    for (const int length : {1, 100})
        for (const auto& c : formatCases())
        {
            // An MP3 shorter than its coder's delay cannot tell all of its
            // padding apart; from a hundred samples on it can.
            if (c.lossy && length < 100)
                continue;
            SCOPED_TRACE(std::string(c.label) + " " + std::to_string(length));
            ASSERT_TRUE(c.write(master(), makeSignal(length)));
            KvAudioFileReader reader(master());
            EXPECT_EQ(reader.getSampleCount(), length);
            EXPECT_EQ(readAll(master()).getNumSamples(), length);
        }
}

// Nothing readable: the reader stays empty and read() names the file.
TEST_F(KvAudioFileReaderTest, UnreadableFilesRaiseInvalidFormat)
{
    juce::MemoryBlock noise(4096);
    juce::Random random(7);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = static_cast<char>(random.nextInt(256));

    const std::vector<std::pair<const char*, std::function<void(const juce::File&)>>> cases = {
        {"missing", [](const juce::File&) {}},
        {"empty", [](const juce::File& f) { f.replaceWithData(nullptr, 0); }},
        {"text", [](const juce::File& f) { f.replaceWithText("Not audio at all.\n"); }},
        {"noise", [&](const juce::File& f) { f.replaceWithData(noise.getData(), noise.getSize()); }},
        {"folder", [](const juce::File& f) { f.createDirectory(); }},
        {"RIFF header only", [](const juce::File& f) { f.replaceWithText("RIFF\x04\0\0\0WAVE"); }},
    };
    for (const auto& [label, make] : cases)
    {
        SCOPED_TRACE(label);
        const auto file = m_scratch.file(juce::String("x") + juce::String(label).removeCharacters(" "));
        make(file);
        KvAudioFileReader reader(file);
        EXPECT_EQ(reader.getSampleRate(), -1.0);
        EXPECT_EQ(reader.getSampleCount(), 0);
        KvStereoBuffer buffer;
        const auto raised = captureError([&] { reader.read(buffer, 0, 0, 0); });
        EXPECT_EQ(raised.code, InvalidFormat);
        EXPECT_EQ(raised.filename, file.getFullPathName().toStdString());
        EXPECT_EQ(buffer.getNumSamples(), 0);
    }
}

// A stretch outside the file, negative positions and sums that would wrap
// are refused before the buffer is touched; a long enough buffer keeps its
// size and only the stretch changes.
TEST_F(KvAudioFileReaderTest, StretchChecksAndBufferGrowth)
{
    const auto source = makeSignal(1000);
    ASSERT_TRUE(juceWriter([] { return new juce::WavAudioFormat(); }, 24)(master(), source));
    KvAudioFileReader reader(master());

    struct Case
    {
        int dest_start, file_start, count;
    };
    const int max = std::numeric_limits<int>::max();
    for (const Case c : {Case{0, 1, 1000}, Case{0, 1000, 1}, Case{0, -1, 10}, Case{-5, 0, 10}, Case{0, max, max},
                         Case{max, 0, 10}, Case{0, 2, max}})
    {
        SCOPED_TRACE(testing::Message() << c.dest_start << " " << c.file_start << " " << c.count);
        KvStereoBuffer buffer;
        const auto raised = captureError([&] { reader.read(buffer, c.dest_start, c.file_start, c.count); });
        EXPECT_EQ(raised.code, Corrupt);
        EXPECT_EQ(raised.filename, master().getFullPathName().toStdString());
        EXPECT_EQ(buffer.getNumSamples(), 0);
    }

    KvStereoBuffer buffer;
    reader.read(buffer, 0, 0, 1000);
    KvStereoBuffer longer;
    longer.resizeKeeping(2000);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(longer.getWritePointer(channel), 9.0f, 2000);
    reader.read(longer, 50, 10, 100);
    EXPECT_EQ(longer.getNumSamples(), 2000);
    EXPECT_EQ(difference(longer, 50, buffer, 10, 100).first, 0.0f);
    EXPECT_EQ(longer.getSample(1, 49), 9.0f);
    EXPECT_EQ(longer.getSample(0, 150), 9.0f);

    // A short buffer grows to the end of the stretch, keeping its content.
    KvStereoBuffer shorter;
    shorter.resizeKeeping(10);
    shorter.setSample(0, 3, 5.0f);
    reader.read(shorter, 20, 0, 30);
    EXPECT_EQ(shorter.getNumSamples(), 50);
    EXPECT_EQ(shorter.getSample(0, 3), 5.0f);
    EXPECT_EQ(shorter.getSample(0, 15), 0.0f);
}

TEST_F(KvAudioFileReaderTest, MoreThanTwoChannelsAreRefused)
{
    ASSERT_TRUE(juceWriter([] { return new juce::WavAudioFormat(); }, 16)(master(), makeSignal(100, 3)));
    KvAudioFileReader reader(master());
    KvStereoBuffer buffer;
    EXPECT_EQ(captureError([&] { reader.read(buffer, 0, 0, 0); }).code, TooManyChannels);
    EXPECT_EQ(buffer.getNumSamples(), 0);
}

// Cut-off files report the frames really present; a header that claims more
// data than there is does not lead to reading silence.
TEST_F(KvAudioFileReaderTest, TruncatedFilesReportTheFramesPresent)
{
    const auto source = makeSignal(fixture_length);
    for (const auto& c : formatCases())
    {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(c.write(master(), source));
        juce::MemoryBlock content;
        ASSERT_TRUE(master().loadFileAsData(content));
        content.setSize(content.getSize() / 2);
        ASSERT_TRUE(master().replaceWithData(content.getData(), content.getSize()));

        KvAudioFileReader reader(master());
        const int count = reader.getSampleCount();
        if (count == 0)
            continue; // too little left to recognise: refused like any unreadable file
        EXPECT_LT(count, fixture_length * 3 / 4);
        EXPECT_GT(count, fixture_length / 4);
        KvStereoBuffer buffer;
        if (juce::String(c.format_name) == "FLAC file")
        {
            // Its stream header states the whole length: the file falls short of it.
            EXPECT_EQ(captureError([&] { reader.read(buffer, 0, 0, 0); }).code, Corrupt);
            EXPECT_EQ(buffer.getNumSamples(), 0);
            continue;
        }
        reader.read(buffer, 0, 0, 0);
        EXPECT_EQ(buffer.getNumSamples(), count);
        if (!c.lossy)
        {
            // The last frame read is real audio, not padding.
            const auto [largest, rms] = difference(buffer, count - 10, source, count - 10, 10);
            EXPECT_LE(largest, c.tolerance);
        }
    }
}

// Damaged content anywhere must neither crash nor read outside the file.
TEST_F(KvAudioFileReaderTest, DamagedFilesAreReadSafely)
{
    const auto source = makeSignal(20000);
    juce::Random random(11);
    for (const auto& c : formatCases())
    {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(c.write(master(), source));
        juce::MemoryBlock original;
        ASSERT_TRUE(master().loadFileAsData(original));
        for (int round = 0; round < 8; ++round)
        {
            juce::MemoryBlock damaged(original);
            auto* bytes = static_cast<unsigned char*>(damaged.getData());
            // Early rounds hit the header, later ones anywhere.
            const int range = round < 4 ? std::min<int>(64, static_cast<int>(damaged.getSize()))
                                        : static_cast<int>(damaged.getSize());
            for (int i = 0; i < 6; ++i)
                bytes[random.nextInt(range)] = static_cast<unsigned char>(random.nextInt(256));
            ASSERT_TRUE(master().replaceWithData(damaged.getData(), damaged.getSize()));

            KvAudioFileReader reader(master());
            const int count = reader.getSampleCount();
            KvStereoBuffer buffer;
            const auto raised = captureError([&] { reader.read(buffer, 0, 0, std::min(count, 1 << 20)); });
            if (raised.code == -1 && count > 0)
            {
                EXPECT_EQ(buffer.getNumSamples(), std::min(count, 1 << 20));
            }
        }
    }
}


// Chunk sizes that run past the end of the file would make JUCE's WAV parser
// allocate what they claim or loop for ever: such files are refused.
TEST_F(KvAudioFileReaderTest, HostileWaveChunksAreRefused)
{
    const std::vector<std::pair<const char*, std::function<void(RiffBuilder&)>>> refused = {
        {"cue chunk claiming 2 GiB",
         [](RiffBuilder& r) {
             addFrames(r, 10);
             r.chunk("cue ", 0x7FFFFFF0u);
             r.out.writeInt(0x7FFFFFFF);
         }},
        {"LIST chunk past the end",
         [](RiffBuilder& r) {
             addFrames(r, 10);
             r.chunk("LIST", 1000);
             r.out.write("INFO", 4);
             r.out.write("ICMT", 4);
         }},
        {"adtl label past the end of its LIST",
         [](RiffBuilder& r) {
             addFrames(r, 10);
             r.chunk("LIST", 16);
             r.out.write("adtl", 4);
             r.chunk("labl", 0x10000);
             r.out.writeInt(1);
         }},
    };
    for (const auto& [label, build] : refused)
    {
        SCOPED_TRACE(label);
        RiffBuilder riff;
        build(riff);
        expectRefused(riff.bytes());
    }

    // Sample data that is cut off is read up to the end of the file.
    RiffBuilder riff;
    riff.chunk("data", 4000);
    for (int i = 0; i < 2 * 25; ++i)
        riff.out.writeShort(static_cast<short>(i));
    const auto bytes = riff.bytes();
    ASSERT_TRUE(master().replaceWithData(bytes.getData(), bytes.getSize()));
    KvAudioFileReader reader(master());
    EXPECT_EQ(reader.getSampleCount(), 25);
}


// Counts and sizes that JUCE's AIFF parser trusts: markers and comments it
// would read by the ten thousand past the end of a tiny file, an instrument
// chunk it would allocate gigabytes for, category tags it would read past.
// Such files are refused; the same chunks with their real contents are read.
TEST_F(KvAudioFileReaderTest, HostileAiffChunksAreRefused)
{
    const std::vector<std::pair<const char*, std::function<void(AiffBuilder&)>>> refused = {
        {"comment chunk counting 58310 notes in 6 bytes",
         [](AiffBuilder& a) {
             a.chunk("COMT", 6);
             a.out.writeShortBigEndian(static_cast<short>(58310));
             a.out.writeIntBigEndian(0);
         }},
        {"marker chunk counting 65535 markers in 2 bytes",
         [](AiffBuilder& a) {
             a.chunk("MARK", 2);
             a.out.writeShortBigEndian(static_cast<short>(65535));
         }},
        {"instrument chunk claiming 4 GiB",
         [](AiffBuilder& a) {
             a.chunk("INST", 0xFFFFFFF0u);
             a.out.writeIntBigEndian(0);
         }},
        // The category reader steps 50 bytes from the first tag and looks at
        // three bytes there, where only two are left.
        {"category tags ending 2 bytes after a step",
         [](AiffBuilder& a) {
             a.chunk("cate", 4 + 52);
             a.out.writeRepeatedByte(0, 4 + 52);
         }},
    };
    for (const auto& [label, build] : refused)
    {
        SCOPED_TRACE(label);
        AiffBuilder aiff;
        build(aiff);
        expectRefused(aiff.bytes());
    }

    // One marker of 8 bytes and one comment of 10 fit their chunks.
    AiffBuilder aiff;
    aiff.chunk("MARK", 2 + 8);
    aiff.out.writeShortBigEndian(1);
    aiff.out.writeShortBigEndian(1); // identifier
    aiff.out.writeIntBigEndian(4);   // position
    aiff.out.writeShortBigEndian(0); // empty name, padded
    aiff.chunk("COMT", 2 + 10);
    aiff.out.writeShortBigEndian(1);
    aiff.out.writeIntBigEndian(0);
    aiff.out.writeShortBigEndian(1);
    aiff.out.writeShortBigEndian(2);
    aiff.out.write("ok", 2);
    // One category tag in its 50-byte field.
    aiff.chunk("cate", 4 + 50);
    aiff.out.writeIntBigEndian(0);
    aiff.out.write("Bass", 4);
    aiff.out.writeRepeatedByte(0, 46);
    const auto bytes = aiff.bytes();
    ASSERT_TRUE(master().replaceWithData(bytes.getData(), bytes.getSize()));
    KvAudioFileReader reader(master());
    EXPECT_EQ(reader.getSampleCount(), 10);
    EXPECT_EQ(reader.getMetadata()["Cue0Offset"], "4");
    EXPECT_EQ(reader.getMetadata()["CueNote0Text"], "ok");
    EXPECT_EQ(reader.getMetadata()[juce::AiffAudioFormat::appleTag], "Bass");
}


namespace
{
// The bytes the writer makes of the audio.
juce::MemoryBlock bytesWrittenBy(const Writer& write, const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE(write(file, audio));
    EXPECT_TRUE(file.loadFileAsData(bytes));
    return bytes;
}
} // namespace

// Files that state more than they hold, or mark more tracks than a side can
// take, are refused before anything is sized for them: a FLAC or Ogg stream
// header stating more frames than the file really decodes to is File::Corrupt
// (only the frames present are offered), and a file with more cue entries
// of one kind than a side holds tracks is not parsed at all.
TEST_F(KvAudioFileReaderTest, HostileAudioFilesAreRefused)
{
    // Long enough for several Ogg pages: the first audio page's own count
    // fixes where the stream starts.
    constexpr int real = 4 * sample_rate;
    const auto source = makeSignal(real);
    const Writer flac = juceWriter([] { return new juce::FlacAudioFormat(); }, 24);
    const Writer ogg = juceWriter([] { return new juce::OggVorbisAudioFormat(); }, 16);
    const int most = KV::Data::KvSide::max_track_count;

    struct Case
    {
        const char* label;
        std::function<juce::MemoryBlock()> bytes;
        bool opens;          // a format takes the file (else: InvalidFormat on read)
        juce::int64 entries; // cue entries counted
    };
    const std::vector<Case> cases = {
        {"FLAC stating 2e9 frames",
         [&] { return withFlacStatedLength(bytesWrittenBy(flac, master(), source), 2'000'000'000); }, true, 0},
        {"FLAC stating 2^31 - 1 frames",
         [&] { return withFlacStatedLength(bytesWrittenBy(flac, master(), source), 2147483647); }, true, 0},
        {"FLAC stating 2^36 - 1 frames",
         [&] { return withFlacStatedLength(bytesWrittenBy(flac, master(), source), (1ull << 36) - 1); }, true, 0},
        {"FLAC stating one frame more than it holds",
         [&] { return withFlacStatedLength(bytesWrittenBy(flac, master(), source), real + 1); }, true, 0},
        {"Ogg Vorbis stating 2e9 frames",
         [&] { return withOggStatedLength(bytesWrittenBy(ogg, master(), source), 2'000'000'000); }, true, 0},
        {"Ogg Vorbis stating 4096 frames more than it holds",
         [&] { return withOggStatedLength(bytesWrittenBy(ogg, master(), source), real + 4096); }, true, 0},
        {"WAV with 200,000 cue points", [] { return waveWithCues(200'000); }, false, 200'000},
        {"WAV with one cue point more than a side holds tracks", [&] { return waveWithCues(most + 1); }, false,
         most + 1},
        {"WAV with as many cue labels, without cue points", [&] { return waveWithCues(most + 1, true); }, false,
         most + 1},
        {"AIFF with one marker more than a side holds tracks", [&] { return aiffWithMarkers(most + 1); }, false,
         most + 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const juce::MemoryBlock bytes = c.bytes();
        ASSERT_TRUE(master().replaceWithData(bytes.getData(), bytes.getSize()));
        KvAudioFileReader reader(master());
        EXPECT_EQ(reader.getSampleRate() > 0.0, c.opens);
        EXPECT_EQ(reader.getCueEntryCount(), c.entries);
        // At most the frames decoded (a Vorbis tail of up to a block is cut by the stated end only).
        EXPECT_LT(reader.getSampleCount(), real + 4096);

        KvStereoBuffer buffer;
        const auto raised = captureError([&] { reader.read(buffer, 0, 0, 0); });
        EXPECT_EQ(raised.code, c.opens ? Corrupt : InvalidFormat);
        EXPECT_EQ(raised.filename, master().getFullPathName().toStdString());
        if (c.opens)
        {
            EXPECT_TRUE(juce::String(raised.additional_text).startsWith("The file states ")) << raised.additional_text;
        }
        EXPECT_EQ(buffer.getNumSamples(), 0);
    }
}

// Valid WAV files that other tools open: bytes after the RIFF chunk (an ID3
// tag), the pad byte of an odd last chunk missing, as many cue points as a
// side holds tracks.
TEST_F(KvAudioFileReaderTest, ValidWaveFilesOfOtherToolsAreRead)
{
    struct Case
    {
        const char* label;
        std::function<juce::MemoryBlock()> bytes;
        int frames;
        juce::String first_label;
    };
    const std::vector<Case> cases = {
        {"ID3 tag after the RIFF chunk", [] { return waveLabelledLast(true); }, 10, "AB"},
        {"odd last LIST chunk without its pad byte", [] { return waveLabelledLast(false); }, 10, "AB"},
        {"as many cue points as a side holds tracks",
         [] { return waveWithCues(KV::Data::KvSide::max_track_count); }, 10, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const juce::MemoryBlock bytes = c.bytes();
        ASSERT_TRUE(master().replaceWithData(bytes.getData(), bytes.getSize()));
        KvAudioFileReader reader(master());
        EXPECT_EQ(reader.getFormatName(), "WAV file");
        EXPECT_EQ(reader.getSampleCount(), c.frames);
        EXPECT_EQ(reader.getMetadata()["CueLabel0Text"], c.first_label);
        KvStereoBuffer buffer;
        EXPECT_EQ(captureError([&] { reader.read(buffer, 0, 0, 0); }).code, -1);
        EXPECT_EQ(buffer.getNumSamples(), c.frames);
    }
}

// A last label list without its pad byte and with a stray byte after its
// last label: JUCE's parser would try to read a sub-chunk header there for
// ever. A missing pad byte is accepted only where nothing follows.
TEST_F(KvAudioFileReaderTest, LabelListsTheParserCannotLeaveAreRefused)
{
    expectRefused(waveWithUnleavableLabelList());
}
