#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <xxhash.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/FileHandlers/ProjectFiles/KvContentCheckedStream.h"

namespace
{
constexpr int file_bytes = 200000;

// One step of a reader: a read of `bytes` at `position`.
struct Read
{
    juce::int64 position;
    int bytes;
};

struct AccessPattern
{
    const char* name;
    std::vector<Read> reads;
};

// How a reader may walk a file: a decoder reads a header, jumps to the stretch
// it wants, goes back to what it read before, or past the end.
std::vector<AccessPattern> accessPatterns()
{
    std::vector<Read> in_order;
    for (int at = 0; at < file_bytes; at += 4096)
        in_order.push_back({at, 4096});
    return {
        {"nothing read", {}},
        {"all of it in order", in_order},
        {"a header, then a stretch far on", {{0, 44}, {150000, 1000}}},
        {"a stretch, then back over it and beyond", {{100000, 5000}, {0, 100}, {50, 150000}}},
        {"a read starting inside what was read", {{0, 1000}, {500, 3000}}},
        {"past the end", {{0, 10}, {file_bytes + 100, 10}}},
    };
}

// Bytes a file must give up for its reads and its check: each byte once,
// and again each byte a read asks for below the furthest point reached
// before it.
juce::int64 bytesTakenOnce(const AccessPattern& pattern)
{
    juce::int64 taken = file_bytes;
    juce::int64 reached = 0;
    for (const auto& read : pattern.reads)
    {
        const juce::int64 begin = std::min<juce::int64>(read.position, file_bytes);
        const juce::int64 end = std::min<juce::int64>(read.position + read.bytes, file_bytes);
        taken += std::max<juce::int64>(0, std::min(end, reached) - begin);
        reached = std::max(reached, end);
    }
    return taken;
}

// The file's stream, counting the bytes it gives up.
class CountingStream : public juce::MemoryInputStream
{
public:
    CountingStream(const juce::MemoryBlock& bytes, juce::int64& taken)
        : juce::MemoryInputStream(bytes, true), m_taken(taken)
    {
    }
    int read(void* target, int bytes) override
    {
        const int got = juce::MemoryInputStream::read(target, bytes);
        m_taken += std::max(0, got);
        return got;
    }

private:
    juce::int64& m_taken;
};

struct Outcome
{
    bool matches = false;
    juce::int64 taken = 0;
};

class KvContentCheckedStreamTest : public ::testing::Test
{
protected:
    KvContentCheckedStreamTest()
    {
        juce::Random random(42);
        m_bytes.setSize(file_bytes);
        for (int i = 0; i < file_bytes; ++i)
            m_bytes[static_cast<std::size_t>(i)] = static_cast<char>(random.nextInt(256));
        // What Kelvane took when it wrote the file, computed here in one piece.
        m_written = {file_bytes, XXH3_64bits(m_bytes.getData(), m_bytes.getSize())};
    }

    // Runs the reads on a stream over `content`; each read must return the
    // content's own bytes. Then: whether the stream holds it to be what was
    // written, and how many bytes it took from the content.
    Outcome readAndCheck(const AccessPattern& pattern, const juce::MemoryBlock& content) const
    {
        Outcome outcome;
        KvContentCheckedStream stream(std::make_unique<CountingStream>(content, outcome.taken), m_written);
        for (const auto& read : pattern.reads)
        {
            SCOPED_TRACE(std::to_string(read.position) + " + " + std::to_string(read.bytes));
            stream.setPosition(read.position);
            std::vector<char> got(static_cast<std::size_t>(read.bytes));
            const int count = stream.read(got.data(), read.bytes);
            const auto size = static_cast<juce::int64>(content.getSize());
            EXPECT_EQ(count, std::max<juce::int64>(0, std::min<juce::int64>(read.bytes, size - read.position)));
            for (int i = 0; i < count; ++i)
                if (got[static_cast<std::size_t>(i)] != content[static_cast<std::size_t>(read.position + i)])
                {
                    ADD_FAILURE() << "byte " << read.position + i << " differs";
                    break;
                }
        }
        outcome.matches = stream.matchesToEnd();
        return outcome;
    }

    juce::MemoryBlock m_bytes;
    KvFileContentHash::Digest m_written;
};

// However the reader walks the file, the whole of it is held against what
// was written, each byte taken from the file once besides what the reader
// reads again: the file as written passes, and one byte changed anywhere
// (where the reader read, where it jumped over, at the end), or the file cut
// short or grown, fails.
TEST_F(KvContentCheckedStreamTest, TheWholeFileIsHeldAgainstWhatWasWrittenInThePassThatReadsIt)
{
    const auto flip = [](std::size_t at)
    { return [at](juce::MemoryBlock& bytes) { bytes[at] = static_cast<char>(bytes[at] ^ 1); }; };
    const struct
    {
        const char* name;
        std::function<void(juce::MemoryBlock&)> apply;
    } spoils[] = {
        {"a byte of the header", flip(10)},
        {"a byte jumped over", flip(120000)},
        {"the last byte", flip(file_bytes - 1)},
        {"cut short by a byte", [](juce::MemoryBlock& bytes) { bytes.setSize(bytes.getSize() - 1); }},
        {"one byte more", [](juce::MemoryBlock& bytes) { bytes.append("x", 1); }},
    };
    for (const auto& pattern : accessPatterns())
    {
        SCOPED_TRACE(pattern.name);
        const Outcome as_written = readAndCheck(pattern, m_bytes);
        EXPECT_TRUE(as_written.matches);
        EXPECT_EQ(as_written.taken, bytesTakenOnce(pattern));
        for (const auto& spoil : spoils)
        {
            SCOPED_TRACE(spoil.name);
            juce::MemoryBlock spoilt(m_bytes);
            spoil.apply(spoilt);
            EXPECT_FALSE(readAndCheck(pattern, spoilt).matches);
        }
    }
}
} // namespace
