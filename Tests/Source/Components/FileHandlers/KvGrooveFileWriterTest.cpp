/*
 * Checks the groove writer byte by byte: the 40-byte header, the raw legacy and equidistant
 * payloads, the lossless payload, and what happens to the target when a write fails. Expected
 * frames are worked out from the same groove that was written and compared with the bytes read
 * back from disk. In the flag word, 0x100 selects the legacy layout and 0x400 the equidistant one,
 * while 0x10000 selects raw coding and 0x20000 lossless. Failure tests also check that an earlier
 * file under the target name survives.
 */
#include "Components/FileHandlers/KvGrooveFileWriter.h"
#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "SignalProcessing/Common/KvEquidistantGrooveBuffer.h"
#include "Source/Components/FileHandlers/KvGrooveFileTestFixture.h"
#include "Support/KvFailedChecks.h"

#include <bit>
#include <cstring>
#include <vector>

namespace
{
using KV::Data::KvGrooveBuffer;
using Flag = KvGrooveDataFormatFlag;
namespace Code = KV::ErrorHandling::ErrorCode::File;

class KvGrooveFileWriterTest : public KV::Test::KvGrooveFileTestFixture
{
protected:
    // Builds the value from the highest byte down, so it reads the file's low-byte-first order on
    // any host. The bytes 00 00 00 00 00 00 59 40 become 0x4059000000000000, which is 100.0.
    static double doubleAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
    {
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = (bits << 8) | bytes[offset + static_cast<std::size_t>(i)];
        return std::bit_cast<double>(bits);
    }

    // Both casts reinterpret the bits and convert nothing, so counts and flag words come back
    // whole, even a word such as 0xFFFF000000010102 that is a NaN when seen as a double.
    static std::int64_t int64At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
    {
        return std::bit_cast<std::int64_t>(std::bit_cast<std::uint64_t>(doubleAt(bytes, offset)));
    }
};

// A flat groove of two samples at radius 100 mm: every edge is 100, the scale
// is 100, every stored value 1.0.
TEST_F(KvGrooveFileWriterTest, GoldenBytesOfASmallLegacyRawFile)
{
    KvGrooveBuffer groove(2);
    groove.start_radius = 100.0f;
    groove.samples_per_revolution = 4;
    groove.sample_rate = 96000.0;
    // Has to follow the settings above, because the radii are worked out from them. The samples
    // are left as constructed; the expected bytes need them to be zero.
    groove.processRadius(0, 2);
    const juce::File target = file("side.grv");
    KvGrooveFileWriter(target).write(groove, KvGrooveDataFormatFlags(0x10101u));

    // Magic and version take four bytes each, the other four header fields eight each, which makes
    // 40. Two frames of two doubles add 32, so the file has 72 bytes. 1.0 is 0x3FF0000000000000,
    // stored low byte first.
    const std::vector<std::uint8_t> expected = {
        '!',  'G',  'R',  'V',  0x03, 0x00, 0x00, 0x00,                   // magic, version 3
        0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,                   // flags 0x10101
        0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0xF7, 0x40,                   // 96000.0
        0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                   // 2 frames
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x59, 0x40,                   // scale 100.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F};
    EXPECT_EQ(bytesOf(target), expected);
}

// The name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores. The sample count is that of the groove; an equidistant file may hold a different
// number of frames.
struct RawCase
{
    const char* name;
    std::uint64_t flags;
    int samples;
};

class KvGrooveFileWriterRawTest : public KvGrooveFileWriterTest, public ::testing::WithParamInterface<RawCase>
{
};

// Sizes 40 + 16n and 40 + 24n, the header fields, and every frame as the edge
// radii of the groove divided by the first right edge.
TEST_P(KvGrooveFileWriterRawTest, HeaderAndFramesFollowTheGroove)
{
    const RawCase c = GetParam();
    const KvGrooveBuffer groove = makeGroove(c.samples);
    const juce::File target = file("raw.grv");
    KvGrooveFileWriter(target).write(groove, KvGrooveDataFormatFlags(c.flags));
    const std::vector<std::uint8_t> bytes = bytesOf(target);

    // Only the legacy bit decides: 0x10501 sets both layout bits and is still expected as two
    // channels.
    const bool equidistant = (c.flags & 0x100) == 0;
    const int channels = equidistant ? 3 : 2;
    std::vector<std::vector<double>> frames(3);
    if (equidistant)
    {
        // The expected points come from the application's own conversion, so this branch checks
        // how the writer stores them, not how they are calculated.
        const KV::Data::KvEquidistantGrooveBuffer points(groove);
        for (int ch = 0; ch < 3; ++ch)
            for (int k = 0; k < points.getNumSamples(); ++k)
                frames[static_cast<std::size_t>(ch)].push_back(points.getSample(ch, k));
    }
    else
    {
        const double* r = groove.getRadiusData();
        for (int i = 0; i < c.samples; ++i)
        {
            // Left edge, then right edge. With radius 146, half-width 0.03 and wall offsets 0 and
            // 0.01, they are 145.97 and 146.02. The brackets fix the order of rounding, which
            // matters because the values are compared exactly below.
            frames[0].push_back((r[i] - groove.getSample(3, i)) - groove.getSample(0, i));
            frames[1].push_back((r[i] + groove.getSample(3, i)) - groove.getSample(1, i));
        }
    }
    const std::size_t n = frames[0].size();
    ASSERT_EQ(bytes.size(), 40 + 8 * static_cast<std::size_t>(channels) * n);
    EXPECT_EQ(std::memcmp(bytes.data(), "!GRV\x03\x00\x00\x00", 8), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(int64At(bytes, 8)), c.flags);
    EXPECT_EQ(doubleAt(bytes, 16), 96000.0);
    EXPECT_EQ(int64At(bytes, 24), static_cast<std::int64_t>(n));
    // An empty groove has no first right edge to divide by, so its header carries 1.0.
    const double scale = n > 0 ? frames[1][0] : 1.0;
    EXPECT_EQ(doubleAt(bytes, 32), scale);
    for (std::size_t k = 0; k < n; ++k)
        for (int ch = 0; ch < channels; ++ch)
        {
            const double value = frames[static_cast<std::size_t>(ch)][k];
            // Frames are interleaved: with three channels, frame 1 starts at byte 40 + 3 * 8 = 64.
            // The third equidistant channel is stored without the scale.
            ASSERT_EQ(doubleAt(bytes, 40 + (k * static_cast<std::size_t>(channels) + static_cast<std::size_t>(ch)) * 8),
                      ch < 2 ? value / scale : value)
                << "frame " << k << " channel " << ch;
        }
}

// The sample counts include none, exactly 4096, and 8195, which is two blocks of 4096 and a tail
// of three. The two "wins" cases set competing bits together to fix which one takes effect.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KvGrooveFileWriterRawTest,
    ::testing::Values(RawCase{"legacy_empty", 0x10101, 0}, RawCase{"legacy_short", 0x10102, 5},
                      RawCase{"legacy_one_block", 0x10101, 4096}, RawCase{"legacy_blocks_and_tail", 0x10101, 8195},
                      RawCase{"legacy_wins_over_equidistant", 0x10501, 300},
                      RawCase{"raw_wins_over_lossless", 0x30101, 300}, RawCase{"equidistant", 0x10402, 3},
                      RawCase{"equidistant_empty", 0x10401, 1}),
    [](const ::testing::TestParamInfo<RawCase>& info) { return std::string(info.param.name); });

TEST_F(KvGrooveFileWriterTest, SpeedBitsAreStoredButNeverChangeThePayload)
{
    const KvGrooveBuffer groove = makeGroove(50);
    KvGrooveFileWriter(file("a.grv")).write(groove, KvGrooveDataFormatFlags(0x10101u));
    KvGrooveFileWriter(file("b.grv")).write(groove, KvGrooveDataFormatFlags(0xFFFF000000010102ull));
    std::vector<std::uint8_t> a = bytesOf(file("a.grv"));
    std::vector<std::uint8_t> b = bytesOf(file("b.grv"));
    EXPECT_EQ(static_cast<std::uint64_t>(int64At(b, 8)), 0xFFFF000000010102ull) << "all 64 bits stored";
    // Bytes 8 to 15 are the flag word, the only part allowed to differ; the rest of the header and
    // the payload must match.
    a.erase(a.begin() + 8, a.begin() + 16);
    b.erase(b.begin() + 8, b.begin() + 16);
    EXPECT_EQ(a, b);
}

TEST_F(KvGrooveFileWriterTest, UnsupportedWordsRaiseFormatNotSupportedAndWriteNothing)
{
    const KvGrooveBuffer groove = makeGroove(20);
    const juce::File existing = file("keep.grv");
    ASSERT_TRUE(existing.replaceWithText("earlier master"));
    // In turn: nothing set, a layout without coding, a coding without layout, lossless with the
    // equidistant layout, equidistant without coding, and raw coding with a low bit but no layout.
    for (const std::uint64_t flags : {0x0ull, 0x100ull, 0x10000ull, 0x20401ull, 0x401ull, 0x10002ull})
    {
        SCOPED_TRACE(flags);
        KvGrooveFileWriter writer(existing);
        EXPECT_EQ(errorCodeOf([&] { writer.write(groove, KvGrooveDataFormatFlags(flags)); }), Code::FormatNotSupported);
        EXPECT_EQ(existing.loadFileAsString(), "earlier master");
        const juce::File fresh = file("fresh.grv");
        KvGrooveFileWriter fresh_writer(fresh);
        EXPECT_EQ(errorCodeOf([&] { fresh_writer.write(groove, KvGrooveDataFormatFlags(flags)); }),
                  Code::FormatNotSupported);
        EXPECT_FALSE(fresh.exists());
    }
    // The one entry is keep.grv; anything more would be a leftover of the twelve refused writes.
    EXPECT_EQ(m_folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1)
        << "no temporary file left behind";
}

TEST_F(KvGrooveFileWriterTest, ExistingFileIsReplacedAndASecondWriteStartsAgain)
{
    const juce::File target = file("side.grv");
    // Far longer than the 4840 bytes written next, so old content left at the end would show in
    // the size. The second write, of 200 bytes, checks the same for a writer used twice.
    ASSERT_TRUE(target.replaceWithText(juce::String::repeatedString("x", 100000)));
    KvGrooveFileWriter writer(target);
    writer.write(makeGroove(300), KvGrooveDataFormatFlags(0x10101u));
    EXPECT_EQ(target.getSize(), 40 + 16 * 300);
    writer.write(makeGroove(10), KvGrooveDataFormatFlags(0x10101u));
    EXPECT_EQ(target.getSize(), 40 + 16 * 10);
}

// A full disk shows as a stream that stops taking bytes: the write fails with
// the file-write error and the earlier master stays as it was.
TEST_F(KvGrooveFileWriterTest, FailedStreamWriteRaisesTheFileWriteError)
{
    const juce::File target = file("side.grv");
    ASSERT_TRUE(target.replaceWithText("earlier master"));
    for (const std::uint64_t flags : {0x10101ull, 0x10401ull, 0x20101ull})
    {
        SCOPED_TRACE(flags);
        // The limit is static and so outlives the writer. 1000 bytes is far below the 80040 that
        // the raw legacy file of 5000 frames needs, so that write breaks off within the payload.
        KvSafeFileWriter::setWriteLimitForTesting(1000);
        KvGrooveFileWriter writer(target);
        EXPECT_EQ(errorCodeOf([&] { writer.write(makeGroove(5000), KvGrooveDataFormatFlags(flags)); }), Code::Write);
        EXPECT_EQ(target.loadFileAsString(), "earlier master");
        // Lifted in each round so that it cannot affect later writes; TearDown does the same if
        // the test ends early.
        KvSafeFileWriter::setWriteLimitForTesting(-1);
    }
}

TEST_F(KvGrooveFileWriterTest, LosslessPayloadFollowsTheHeader)
{
    const juce::File target = file("laf.grv");
    KvGrooveFileWriter(target).write(makeGroove(5000), KvGrooveDataFormatFlags(0x20101u));
    const std::vector<std::uint8_t> bytes = bytesOf(target);
    ASSERT_GT(bytes.size(), 40u + 48u);
    EXPECT_EQ(int64At(bytes, 24), 5000);
    EXPECT_EQ(std::memcmp(bytes.data() + 40, "!LAF", 4), 0);
    // Byte 48 is byte 8 of the stream that starts at 40; the count there must agree with the
    // groove header's count at byte 24.
    EXPECT_EQ(int64At(bytes, 48), 5000) << "the stream's own frame count";

    // The lossless coder takes only 44.1, 48, 96 and 192 kHz: asking it for
    // another rate is the caller's fault, and nothing is written.
    const juce::File odd_rate = file("odd.grv");
    KvGrooveFileWriter writer(odd_rate);
    // Two things are expected at 88200 Hz: the named check fails, and the write still ends with
    // the file-write error instead of going on without a usable coder.
    KV::Test::failingCheck("writer != nullptr && writer->isOk()", [&] {
        EXPECT_EQ(errorCodeOf([&] { writer.write(makeGroove(100, 88200.0), KvGrooveDataFormatFlags(0x20101u)); }),
                  Code::Write);
    });
    EXPECT_FALSE(odd_rate.exists());
}
} // namespace
