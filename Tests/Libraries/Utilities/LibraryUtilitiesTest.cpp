/*
 * Covers the small helpers: an action at scope end, a singleton, typed bit flags, text splitting
 * and comparison, and calls to the system about memory. The memory tests work on anonymous
 * mappings of their own, so whole pages can be released or filled without touching the heap. They
 * compare every byte or page with what the range arithmetic predicts, computed anew in the test.
 * Each case gets a fresh mapping, so no case sees pages touched by an earlier one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "Utilities/EnumFlags.h"
#include "Utilities/FinalAction.h"
#include "Utilities/Singleton.h"
#include "Utilities/StringUtils.h"
#include "Utilities/SystemMemory.h"

using namespace Orlisk::Lib::Util;

namespace
{
// Each value is a single bit, so a combination has a unique sum, for example A and C give 1 + 4 =
// 5.
enum class Flag : std::uint8_t
{
    A = 1,
    B = 2,
    C = 4
};

TEST(FinalAction, RunsOnceAtScopeEndUnlessDismissed)
{
    int calls = 0;
    {
        auto action = finally([&] { ++calls; });
        // Moving hands the duty over: only the new object runs the action, so the count below is 1
        // and not 2.
        auto moved = std::move(action);
    }
    EXPECT_EQ(calls, 1);
    {
        auto action = finally([&] { ++calls; });
        action.dismiss();
    }
    EXPECT_EQ(calls, 1);
    try
    {
        // Stack unwinding destroys the object before the handler is entered, so the action has run
        // by the time the exception is caught.
        FinalAction on_throw([&] { ++calls; });
        throw 1;
    }
    catch (int)
    {
    }
    EXPECT_EQ(calls, 2);
}

TEST(Singleton, GivesOneInstance)
{
    // A type local to this test gives the template an instance of its own, so the stored 5 cannot
    // leak into other tests.
    struct Counter
    {
        int value = 0;
    };
    Singleton<Counter>::getInstance().value = 5;
    EXPECT_EQ(Singleton<Counter>::getInstance().value, 5);
    EXPECT_EQ(&Singleton<Counter>::getInstance(), &Singleton<Counter>::getInstance());
}

TEST(EnumFlags, SetsClearsAndCombines)
{
    EnumFlags<Flag> flags;
    EXPECT_TRUE(flags.none());
    // set returns the flags themselves, which allows the chain; the value goes from 0 to 1 to 5.
    flags.set(Flag::A).set(Flag::C);
    EXPECT_TRUE(flags.test(Flag::A));
    EXPECT_FALSE(flags.test(Flag::B));
    EXPECT_EQ(flags.value(), 5);
    flags.clear(Flag::A);
    EXPECT_EQ(flags.value(), 4);
    EXPECT_EQ((EnumFlags<Flag>(Flag::A) | EnumFlags<Flag>(Flag::B)).value(), 3);
    // The raw byte 7 has all three bits set, and the intersection with B leaves 2.
    EXPECT_EQ((EnumFlags<Flag>(std::uint8_t(7)) & EnumFlags<Flag>(Flag::B)).value(), 2);
    EXPECT_TRUE(isSet(6, 2));
    EXPECT_FALSE(isSet(6, 3)); // every bit must be set
    EXPECT_TRUE(isSet(Flag::C, Flag::C));
}

struct SplitCase
{
    const char* text;
    const char* delimiter;
    std::vector<std::string> pieces;
};

TEST(StringUtils, SplitKeepsEmptyPieces)
{
    // The number of pieces is the number of delimiters plus one, so "a," gives two pieces and the
    // empty text gives one empty piece. A longer delimiter counts only as a whole: a single "-" is
    // not split by "--".
    const SplitCase cases[] = {
        {"A,B", ",", {"A", "B"}},
        {"A", ",", {"A"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"a,", ",", {"a", ""}},
        {"", ",", {""}},
        {"MaxCount--BusyThreads", "--", {"MaxCount", "BusyThreads"}},
        {"-", "--", {"-"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitString(c.text, c.delimiter), c.pieces) << c.text;
    // An empty delimiter would never end: refused.
    EXPECT_THROW(splitString("abc", ""), std::invalid_argument);
}

TEST(StringUtils, CaseInsensitiveComparisonWithOptionalPrefix)
{
    EXPECT_TRUE(compareCaseInsensitive("Release", "release", false));
    EXPECT_FALSE(compareCaseInsensitive("rel", "Release", false));
    // With the last argument true, either text may be the prefix of the other, as this line and
    // the next show. An empty text is then a prefix of anything.
    EXPECT_TRUE(compareCaseInsensitive("rel", "Release", true));
    EXPECT_TRUE(compareCaseInsensitive("RELEASE", "rel", true));
    EXPECT_TRUE(compareCaseInsensitive("", "x", true));
    EXPECT_FALSE(compareCaseInsensitive("", "x", false));
    EXPECT_FALSE(compareCaseInsensitive("debug", "release", true));
}

TEST(SystemMemory, FiguresAreConsistentAndOtherKindsGiveZero)
{
    // Kind 1 is the total, 2 the free and 3 the used memory. The figures come from separate calls
    // while the system keeps running, so each is only compared with the total and no exact sum is
    // expected.
    const auto total = getSystemMemorySize(1);
    const auto free = getSystemMemorySize(2);
    const auto in_use = getSystemMemorySize(3);
    EXPECT_GT(total, 0u);
    EXPECT_LE(free, total);
    EXPECT_LE(in_use, total);
    EXPECT_EQ(getSystemMemorySize(0), 0u);
    EXPECT_EQ(getSystemMemorySize(4), 0u);
}

// Only the whole pages inside the range read zero afterwards: the partial
// pages at its ends may hold a neighbour's data.
TEST(SystemMemory, ReleasedPagesReadZeroAndNothingOutsideTheirRangeChanges)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t block_bytes = 8 * page;
    struct Case
    {
        std::size_t offset;
        std::size_t bytes;
    };
    // Whole pages; ragged at both ends; less than a page; a page straddled; nothing.
    const Case cases[] = {{page, 3 * page}, {100, 5 * page + 50}, {page + 10, page - 20}, {page + 10, page}, {page, 0}};
    for (const auto& c : cases)
    {
        void* mapped = ::mmap(nullptr, block_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        auto* block = static_cast<unsigned char*>(mapped);
        // The fill must not be zero, or a released page could not be told from an untouched one.
        std::memset(block, 0xAB, block_bytes);
        releasePages(block + c.offset, c.bytes);
        for (std::size_t i = 0; i < block_bytes; ++i)
        {
            const std::size_t page_begin = i / page * page;
            // With pages of 4096 bytes, offset 100 and 5 * 4096 + 50 bytes end at 20630. Page 0
            // begins before the range and page 5 would end at 24576, so only pages 1 to 4 must
            // read zero.
            const bool whole_page_inside = page_begin >= c.offset && page_begin + page <= c.offset + c.bytes;
            ASSERT_EQ(block[i], whole_page_inside ? 0 : 0xAB) << "offset " << c.offset << ", bytes " << c.bytes << ", byte " << i;
        }
        ::munmap(mapped, block_bytes);
    }
}

// A block with nothing behind it gets all its whole pages; one already in use
// is left as it is, content and all.
TEST(SystemMemory, FreshPagesArePopulatedAndABlockInUseIsLeftAlone)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t block_bytes = 16 * page;
    void* probe = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(probe, MAP_FAILED);
    // Kernels that do not know this advice refuse it with an error. Trying it on a separate page
    // first lets the test be skipped there and not fail.
    const bool supported = ::madvise(probe, page, MADV_POPULATE_WRITE) == 0;
    ::munmap(probe, page);
    if (!supported)
        GTEST_SKIP() << "this system cannot populate pages on request";

    struct Case
    {
        bool first_page_written;
        std::size_t offset;
        std::size_t bytes;
    };
    // Whole pages; ragged at both ends; a block whose first page is in use.
    const Case cases[] = {{false, page, 8 * page}, {false, 100, 8 * page + 50}, {true, page, 8 * page}};
    for (const auto& c : cases)
    {
        // A new anonymous mapping has no memory behind it until it is touched, so any resident
        // page found later comes from the memset or from the call under test.
        void* mapped = ::mmap(nullptr, block_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        auto* block = static_cast<unsigned char*>(mapped);
        if (c.first_page_written)
            std::memset(block + c.offset, 0xAB, page);
        populateFreshPages(block + c.offset, c.bytes);
        std::vector<unsigned char> resident(block_bytes / page);
        // mincore writes one byte per page, and only its lowest bit says whether the page is
        // resident.
        ASSERT_EQ(::mincore(mapped, block_bytes, resident.data()), 0);
        for (std::size_t p = 0; p < resident.size(); ++p)
        {
            const bool whole_page_inside = p * page >= c.offset && (p + 1) * page <= c.offset + c.bytes;
            const bool written = c.first_page_written && p * page == c.offset;
            // A used block keeps just its one written page. A fresh one gains the whole pages:
            // with 4096-byte pages, offset 100 and 8 * 4096 + 50 bytes end at 32918, so pages 1 to
            // 7 are expected and page 8 is not.
            const bool expected = written || (whole_page_inside && !c.first_page_written);
            EXPECT_EQ((resident[p] & 1) != 0, expected) << "offset " << c.offset << ", page " << p;
        }
        // The content is read only after the residency check, because reading a page brings it in
        // and would make every page look resident.
        for (std::size_t i = 0; i < block_bytes; ++i)
        {
            const bool written = c.first_page_written && i >= c.offset && i < c.offset + page;
            ASSERT_EQ(block[i], written ? 0xAB : 0) << "offset " << c.offset << ", byte " << i;
        }
        ::munmap(mapped, block_bytes);
    }
}
} // namespace
