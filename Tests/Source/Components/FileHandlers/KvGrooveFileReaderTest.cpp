/*
 * Checks that groove files written by the real writer read back as the same edge radii, and that
 * damaged or foreign files are refused with the right error code. Most refusal tests write a good
 * file, overwrite or cut a few bytes at a fixed header offset and read the copy. The offsets
 * follow the header layout: magic at 0, version at 4, flags at 8, frame count at 24, payload from
 * 40.
 */
#include "Components/FileHandlers/KvGrooveFileReader.h"
#include "Components/FileHandlers/KvGrooveFileWriter.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "SignalProcessing/Common/KvLegacyGrooveBuffer.h"
#include "Source/Components/FileHandlers/KvGrooveFileTestFixture.h"

#include <climits>
#include <cstring>

namespace
{
using KV::Data::KvGrooveBuffer;
using KV::Data::KvLegacyGrooveBuffer;
namespace Code = KV::ErrorHandling::ErrorCode::File;

class KvGrooveFileReaderTest : public KV::Test::KvGrooveFileTestFixture
{
protected:
    // Calls with the same name replace the earlier file, so a test that still needs its first file
    // passes another name for the second.
    juce::File writeGroove(const KvGrooveBuffer& groove, std::uint64_t flags, const char* name = "side.grv")
    {
        const juce::File target = file(name);
        KvGrooveFileWriter(target).write(groove, KvGrooveDataFormatFlags(flags));
        return target;
    }

    // The reader is built inside the action, so an error raised on opening is returned just like
    // one raised by read; 0 means that neither threw.
    int readInto(const juce::File& source, KvLegacyGrooveBuffer& buffer)
    {
        return errorCodeOf([&] { KvGrooveFileReader(source).read(buffer); });
    }
};

TEST_F(KvGrooveFileReaderTest, RawFileReadsBackTheEdgeRadii)
{
    // An empty groove, a few frames, 4096 frames, and 4099 to leave a tail of three after 4096.
    for (const int samples : {0, 3, 4096, 4099})
    {
        SCOPED_TRACE(samples);
        const KvGrooveBuffer groove = makeGroove(samples);
        const KvLegacyGrooveBuffer written(groove);
        for (const std::uint64_t flags : {0x10101ull, 0x10102ull})
        {
            // Starts with seven frames, a size none of the cases has, so the count check below
            // passes only if read resizes the buffer.
            KvLegacyGrooveBuffer read(7);
            ASSERT_EQ(readInto(writeGroove(groove, flags), read), 0);
            ASSERT_EQ(read.getNumChannels(), 2);
            ASSERT_EQ(read.getNumSamples(), samples);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < samples; ++i)
                {
                    const double expected = written.getSample(ch, i);
                    // The file holds each edge divided by a scale, so dividing and multiplying
                    // back may each round by about 1.1e-16 of the value; the tolerance covers
                    // both.
                    ASSERT_NEAR(read.getSample(ch, i), expected, 4e-16 * std::abs(expected)) << ch << " " << i;
                }
        }
    }
}

TEST_F(KvGrooveFileReaderTest, LosslessFileReadsBackWithinTheCodingTolerance)
{
    for (const int samples : {0, 4096, 8193})
    {
        SCOPED_TRACE(samples);
        const KvGrooveBuffer groove = makeGroove(samples);
        const KvLegacyGrooveBuffer written(groove);
        KvLegacyGrooveBuffer read(1);
        ASSERT_EQ(readInto(writeGroove(groove, 0x20101), read), 0);
        ASSERT_EQ(read.getNumSamples(), samples);
        const double peak = samples > 0 ? std::max(written.getMagnitude(0, 0, samples), written.getMagnitude(1, 0, samples)) : 0.0;
        // Five steps of a 32-bit integer coding whose full scale stands for peak / 0.9. A peak
        // near 146 mm allows about 3.8e-7 mm.
        const double tolerance = 5.0 * (peak / 0.9) / 2147483647.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < samples; ++i)
                ASSERT_NEAR(read.getSample(ch, i), written.getSample(ch, i), tolerance);
    }
}

TEST_F(KvGrooveFileReaderTest, WrongMagicVersionAndKindAreRefused)
{
    const juce::File good = writeGroove(makeGroove(10), 0x10101);
    KvLegacyGrooveBuffer buffer(3);
    // A marker in a buffer of three frames; the checks at the end use both to show that no refused
    // read touched it.
    buffer.setSample(0, 0, 42.0);

    // Each patched copy of a .grv file gets the same name, so it has to be read before the next
    // one is made.
    EXPECT_EQ(readInto(patchedCopy(good, 0, "!GRX", 4), buffer), Code::InvalidFormat) << "also with a matching version";

    const std::int32_t version = 2;
    EXPECT_EQ(readInto(patchedCopy(good, 4, &version, 4), buffer), Code::VersionMismatch);
    const auto record = KV::ErrorHandling::KvErrorHandler::getErrorDataByCode(false, Code::VersionMismatch);
    ASSERT_TRUE(record);
    const auto variables = record->getTextVariables();
    ASSERT_EQ(variables.size(), 3u);
    // The version the reader expects comes first, then the one found in the file.
    EXPECT_EQ(variables[1].second, "3");
    EXPECT_EQ(variables[2].second, "2");

    // Without the 0x100 bit this file holds the equidistant layout, which the writer can produce
    // but this reader does not take.
    const juce::File equidistant = writeGroove(makeGroove(10), 0x10401, "equi.grv");
    EXPECT_EQ(readInto(equidistant, buffer), Code::FormatNotSupported);
    // Keeps the layout bit 0x100 but sets neither 0x10000 (raw) nor 0x20000 (lossless), so the
    // payload has no known coding.
    const std::uint64_t no_coding = 0x101;
    EXPECT_EQ(readInto(patchedCopy(good, 8, &no_coding, 8), buffer), Code::FormatNotSupported);

    EXPECT_EQ(buffer.getNumSamples(), 3) << "a refused file leaves the buffer as it was";
    EXPECT_EQ(buffer.getSample(0, 0), 42.0);

    EXPECT_EQ(errorCodeOf([&] { KvGrooveFileReader reader(file("missing.grv")); }), Code::Open);
}

// Counts and lengths from the file are checked against the bytes really
// there; nothing is allocated or copied for what is not.
TEST_F(KvGrooveFileReaderTest, CraftedCountsAndShortFilesAreCorrupt)
{
    const juce::File raw = writeGroove(makeGroove(100), 0x10101);
    KvLegacyGrooveBuffer buffer(0);
    // One frame too many, then values that break careless arithmetic: 2^40 becomes 0 when narrowed
    // to 32 bits, and LLONG_MIN times 16 bytes wraps to 0 in 64 bits.
    for (const std::int64_t count : {std::int64_t{101}, std::int64_t{-1}, std::int64_t{INT_MAX}, std::int64_t{1} << 40,
                                     std::int64_t{LLONG_MIN}})
        EXPECT_EQ(readInto(patchedCopy(raw, 24, &count, 8), buffer), Code::Corrupt) << count;
    EXPECT_EQ(readInto(patchedCopy(raw, 40 + 16 * 100 - 1), buffer), Code::Corrupt) << "one byte short";
    // Byte 30 lies inside the frame count, which fills bytes 24 to 31.
    EXPECT_EQ(readInto(patchedCopy(raw, 30), buffer), Code::Corrupt) << "header cut short";
    EXPECT_EQ(readInto(patchedCopy(raw, 3), buffer), Code::InvalidFormat) << "not even a magic";

    const juce::File laf = writeGroove(makeGroove(9000), 0x20101, "laf.grv");
    for (const std::int64_t count : {std::int64_t{9001}, std::int64_t{INT_MAX}, std::int64_t{-5}})
        EXPECT_EQ(readInto(patchedCopy(laf, 24, &count, 8), buffer), Code::Corrupt) << "groove count " << count;
    // The stream inside the payload has its own count at its byte 8. Here only that one is wrong
    // and the groove header still says 9000, the reverse of the loop above.
    const std::int64_t stream_count = 9001;
    EXPECT_EQ(readInto(patchedCopy(laf, 40 + 8, &stream_count, 8), buffer), Code::Corrupt) << "stream count";
    const std::int32_t packet_length = INT_MAX;
    EXPECT_EQ(readInto(patchedCopy(laf, 40 + 48, &packet_length, 4), buffer), Code::Corrupt) << "packet length";
    // The outer magic is intact, so this is damage within a groove file and not InvalidFormat.
    EXPECT_EQ(readInto(patchedCopy(laf, 40, "!LAX", 4), buffer), Code::Corrupt) << "no lossless stream";
    EXPECT_EQ(readInto(patchedCopy(laf, static_cast<std::size_t>(laf.getSize()) - 10), buffer), Code::Corrupt);
}
// The stated frame count is refused before the buffer is sized for it: with
// the address space limited, a buffer of 2^31 - 1 frames (34 GB) would fail
// in any build instead of ending with File::Corrupt.
TEST_F(KvGrooveFileReaderTest, StatedCountsAreRefusedBeforeAnythingIsAllocated)
{
    const std::int64_t count = INT_MAX;
    for (const std::uint64_t flags : {0x10101ull, 0x20101ull})
    {
        SCOPED_TRACE(flags);
        // Made before the death test starts, so writing the file does not run under the memory
        // limit.
        const juce::File hostile = patchedCopy(writeGroove(makeGroove(100), flags), 24, &count, 8);
        // The statement runs in a child process, so the limit does not reach the other tests. The
        // error code comes back as the exit status, which carries only 8 bits.
        EXPECT_EXIT(exitWithErrorCodeUnderMemoryLimit([&] {
                        KvLegacyGrooveBuffer buffer(0);
                        KvGrooveFileReader(hostile).read(buffer);
                    }),
                    testing::ExitedWithCode(Code::Corrupt), "");
    }
}
} // namespace
