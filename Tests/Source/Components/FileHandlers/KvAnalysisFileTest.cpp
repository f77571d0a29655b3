/*
 * Tests the writer and reader of analysis files, which hold a 24-byte header (magic, version, a
 * caller's double, a 64-bit record count) and then 44 bytes per record, little-endian. One test
 * pins the exact bytes, another the round trip. The rest patch or cut a good file, or make a write
 * fail, and check both the error code and that the earlier buffer or file survives. Errors are
 * raised as exceptions and turned into codes for comparison, 0 standing for success.
 */
#include "Components/FileHandlers/KvAnalysisFileReader.h"
#include "Components/FileHandlers/KvAnalysisFileWriter.h"
#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Source/Components/FileHandlers/KvGrooveFileTestFixture.h"
#include "Support/KvAnalysisRecordsFixture.h"

#include <climits>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using KV::Data::KvAnalysisBlock;
using KV::Data::KvAnalysisBuffer;
namespace Code = KV::ErrorHandling::ErrorCode::File;

class KvAnalysisFileTest : public KV::Test::KvGrooveFileTestFixture
{
protected:
    // The reader is built inside the lambda, so an error from opening the file is caught as well
    // as one from read().
    int readInto(const juce::File& source, KvAnalysisBuffer& buffer)
    {
        return errorCodeOf([&] { KvAnalysisFileReader(source).read(buffer); });
    }
};

TEST_F(KvAnalysisFileTest, GoldenBytesOfHeaderAndOneRecord)
{
    KvAnalysisBlock block;
    // Four different bytes make the byte order visible: they must appear in the file as 04 03 02
    // 01.
    block.block_start = 0x01020304;
    block.outside_audio = 1;
    block.unused[0] = 0xAA; // never written
    block.average_radius = 1.0f;
    block.min_width_index = -1;
    block.min_width = -2.0f;
    block.max_half_width_index = 5;
    block.max_half_width = 0.5f;
    block.max_velocity_index = 6;
    block.max_velocity = 100.0f;
    block.min_land_index = 7;
    block.min_land = std::numeric_limits<float>::infinity();
    KvAnalysisBuffer buffer;
    buffer.add(block);
    const juce::File target = file("side.blk");
    KvAnalysisFileWriter(target).write(buffer, 2.5);

    const std::vector<std::uint8_t> expected = {
        '!',  'B',  'L',  'K',  0x01, 0x00, 0x00, 0x00,             // magic, version 1
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x40,             // caller value 2.5
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // one record
        0x04, 0x03, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00,             // first sample, flag, fill
        0x00, 0x00, 0x80, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF,             // 1.0f, index -1
        0x00, 0x00, 0x00, 0xC0, 0x05, 0x00, 0x00, 0x00,             // -2.0f, 5
        0x00, 0x00, 0x00, 0x3F, 0x06, 0x00, 0x00, 0x00,             // 0.5f, 6
        0x00, 0x00, 0xC8, 0x42, 0x07, 0x00, 0x00, 0x00,             // 100.0f, 7
        0x00, 0x00, 0x80, 0x7F};                                    // +infinity
    EXPECT_EQ(bytesOf(target), expected);
}

TEST_F(KvAnalysisFileTest, RecordsReadBackAndReplaceTheBuffer)
{
    const juce::File empty = file("empty.blk");
    KvAnalysisFileWriter(empty).write(KvAnalysisBuffer(), 0.0);
    EXPECT_EQ(empty.getSize(), 24);
    // Starts with five records, so reading a file of none has to clear the buffer, not just add
    // nothing.
    KvAnalysisBuffer buffer = KV::Test::analysisRecords(5);
    ASSERT_EQ(readInto(empty, buffer), 0);
    EXPECT_TRUE(buffer.isEmpty());

    const juce::File three = file("three.blk");
    KvAnalysisFileWriter(three).write(KV::Test::analysisRecords(3), 1.0);
    EXPECT_EQ(three.getSize(), 24 + 44 * 3);
    // Refilled with five, so appending would give eight records and overwriting in place would
    // leave five; only a real replacement gives three.
    buffer = KV::Test::analysisRecords(5);
    ASSERT_EQ(readInto(three, buffer), 0);
    ASSERT_EQ(buffer.size(), 3);
    for (int g = 0; g < 3; ++g)
    {
        const KvAnalysisBlock expected = KV::Test::analysisRecord(g);
        const KvAnalysisBlock& got = buffer.getReference(g);
        EXPECT_EQ(got.block_start, expected.block_start);
        EXPECT_EQ(got.outside_audio, expected.outside_audio);
        EXPECT_EQ(got.average_radius, expected.average_radius);
        EXPECT_EQ(got.min_width_index, expected.min_width_index);
        EXPECT_EQ(got.max_velocity, expected.max_velocity);
        EXPECT_EQ(got.min_land, expected.min_land);
    }

    // An existing file is replaced.
    KvAnalysisFileWriter(three).write(KV::Test::analysisRecords(1), 1.0);
    // The file shrinks from 156 to 68 bytes, which fails if the old tail is left behind.
    EXPECT_EQ(three.getSize(), 24 + 44);
}

TEST_F(KvAnalysisFileTest, WrongMagicVersionAndCountsAreRefusedAndTheBufferKept)
{
    const juce::File good = file("good.blk");
    KvAnalysisFileWriter(good).write(KV::Test::analysisRecords(4), 0.0);
    KvAnalysisBuffer buffer = KV::Test::analysisRecords(2);

    EXPECT_EQ(readInto(patchedCopy(good, 0, "!BLX", 4), buffer), Code::InvalidFormat);
    const std::uint32_t version = 2;
    EXPECT_EQ(readInto(patchedCopy(good, 4, &version, 4), buffer), Code::VersionMismatch);
    // The file holds four records, so 5 is the smallest count too many. The low 32 bits of 2^33
    // are zero: a count narrowed to int before the check would pass as an empty file.
    for (const std::int64_t count : {std::int64_t{5}, std::int64_t{-1}, std::int64_t{INT_MAX}, std::int64_t{1} << 33})
        EXPECT_EQ(readInto(patchedCopy(good, 16, &count, 8), buffer), Code::Corrupt) << count;

    // The count occupies bytes 16 to 23, so a cut at 20 leaves half of it.
    EXPECT_EQ(readInto(patchedCopy(good, 20), buffer), Code::Corrupt) << "header cut short";

    EXPECT_EQ(buffer.size(), 2) << "a refused file leaves the buffer as it was";
    // Only the constructor runs here, so a missing file must be reported before any read.
    EXPECT_EQ(errorCodeOf([&] { KvAnalysisFileReader reader(file("missing.blk")); }), Code::Open);
}

// The stated count is refused before anything is sized for it: with the
// address space limited, sizing 2^31 - 1 records (94 GB) would fail in any
// build instead of ending with File::Corrupt.
TEST_F(KvAnalysisFileTest, StatedCountsAreRefusedBeforeAnythingIsAllocated)
{
    const juce::File good = file("good.blk");
    KvAnalysisFileWriter(good).write(KV::Test::analysisRecords(4), 0.0);
    const std::int64_t count = INT_MAX;
    const juce::File hostile = patchedCopy(good, 16, &count, 8);
    // The death test runs the lambda in a child process, so the memory limit doesn't touch the
    // other tests. The error code comes back as the child's exit status.
    EXPECT_EXIT(exitWithErrorCodeUnderMemoryLimit([&] {
                    KvAnalysisBuffer buffer;
                    KvAnalysisFileReader(hostile).read(buffer);
                }),
                testing::ExitedWithCode(Code::Corrupt), "");
}

TEST_F(KvAnalysisFileTest, FailedStreamWriteRaisesTheFileWriteError)
{
    const juce::File target = file("side.blk");
    ASSERT_TRUE(target.replaceWithText("earlier"));
    // Set through a static call before the writer exists. Fifty records need 24 + 44 * 50 = 2224
    // bytes, far more than the limit allows.
    KvSafeFileWriter::setWriteLimitForTesting(100);
    KvAnalysisFileWriter writer(target);
    EXPECT_EQ(errorCodeOf([&] { writer.write(KV::Test::analysisRecords(50), 0.0); }), Code::Write);
    // The target must keep its old text: a failed write may not replace or shorten the existing
    // file.
    EXPECT_EQ(target.loadFileAsString(), "earlier");
}
} // namespace
