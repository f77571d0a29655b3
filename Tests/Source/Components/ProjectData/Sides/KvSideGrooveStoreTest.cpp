#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Source/Components/ProjectData/KvProjectDataTestSupport.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvGrooveComparison.h"
#include "Support/KvTestSupport.h"
#include "Utilities/FinalAction.h"

#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace KV::Data;

namespace
{
using KV::Test::expectSameGroove;
using KV::Test::expectSamePreview;
using KV::Test::runOnWorker;
using LoadResult = KvSideGrooveStore::LoadResult;

constexpr int groove_samples = 6000;
constexpr int preview_samples = 4500;

// A side whose groove walls, pitch, depth, radius and preview all differ per
// sample, so that any shifted, dropped or swapped value shows.
void fillSide(KvSide& side)
{
    auto& groove = side.getGrooveBufferRef();
    groove.setSize(groove_samples, false);
    groove.sample_rate = 96000.0;
    groove.start_radius = 146.05f;
    groove.samples_per_revolution = 1000;
    groove.audio_start_sample = 700;
    groove.audio_sample_count = 5000;
    groove.lead_out_sample_count = 300;
    for (int c = 0; c < KvGrooveBuffer::kNumChannels; ++c)
        for (int i = 0; i < groove_samples; ++i)
            groove.setSample(c, i, static_cast<float>(0.01 * std::sin(0.001 * (i + 1) * (c + 3))) + 0.05f * static_cast<float>(c));
    groove.processRadius(0, groove_samples);
    auto& preview = side.getPreviewBufferRef();
    preview.resizeKeeping(preview_samples);
    for (int c = 0; c < KvStereoBuffer::ChannelCount; ++c)
        for (int i = 0; i < preview_samples; ++i)
            preview.setSample(c, i, static_cast<float>(std::cos(0.002 * i * (c + 1))));
}

// Changes `count` bytes of the file from `offset` (negative: from the end)
// in place; the size stays.
void changeBytesInPlace(const juce::File& file, std::int64_t offset, int count)
{
    std::fstream stream(file.getFullPathName().toStdString(), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(stream.is_open());
    const std::int64_t at = offset >= 0 ? offset : file.getSize() + offset;
    std::vector<char> bytes(static_cast<std::size_t>(count));
    stream.seekg(at);
    ASSERT_TRUE(stream.read(bytes.data(), count));
    for (auto& byte : bytes)
        byte = static_cast<char>(byte ^ 0x5a);
    stream.seekp(at);
    ASSERT_TRUE(stream.write(bytes.data(), count));
    stream.close();
}

// The system call the thread of this process waits in; -1 when it runs.
long waitingSystemCall(long thread_id)
{
    std::ifstream in("/proc/self/task/" + std::to_string(thread_id) + "/syscall");
    std::string first;
    in >> first;
    char* end = nullptr;
    const long number = std::strtol(first.c_str(), &end, 10);
    return first.empty() || *end != '\0' ? -1 : number;
}

class KvSideGrooveStoreTest : public KV::Test::KvProjectDataTestFixture
{
protected:
    juce::File dataFolder() const { return m_scratch.folder().getChildFile("side-data"); }
    juce::File dataFileOf(const KvSide& side) const
    {
        const auto files = dataFolder().findChildFiles(juce::File::findFiles, false, "side-" + side.getUuid().toString() + "*");
        return files.size() == 1 ? files.getFirst() : juce::File();
    }
};
} // namespace

TEST_F(KvSideGrooveStoreTest, OutAndBackKeepsEverySampleAndFreesTheMemory)
{
    KvSide side;
    side.getAnalysisBufferRef().resize(7);
    fillSide(side);
    const KvGrooveBuffer groove = side.getGrooveBufferRefConst();
    const KvStereoBuffer preview = side.getPreviewBufferRefConst();
    const std::int64_t in_memory = side.getUsedMemorySize();

    ASSERT_TRUE(side.moveGrooveDataOut(dataFolder()));
    EXPECT_FALSE(side.isGrooveDataInMemory());
    EXPECT_EQ(side.getUsedMemorySize(), in_memory - groove.getSizeInBytes() - preview.getSizeInBytes());
    // Sizes and analysis stay readable without bringing anything back.
    EXPECT_EQ(side.getGrooveSampleCount(), groove_samples);
    EXPECT_EQ(side.getPreviewSampleCount(), preview_samples);
    EXPECT_EQ(side.getAnalysisBufferRefConst().size(), 7u);
    ASSERT_EQ(dataFolder().getNumberOfChildFiles(juce::File::findFiles), 1);

    // Read back off the message thread, as the program does.
    runOnWorker([&] {
        expectSameGroove(side.getGrooveBufferRefConst(), groove);
        expectSamePreview(side.getPreviewBufferRefConst(), preview);
    });
    EXPECT_TRUE(side.isGrooveDataInMemory());
    // Only read: the file still holds the data.
    EXPECT_EQ(dataFolder().getNumberOfChildFiles(juce::File::findFiles), 1);
    // Changing access: the file is stale and goes.
    static_cast<void>(side.getPreviewBufferRef());
    EXPECT_EQ(dataFolder().getNumberOfChildFiles(juce::File::findFiles), 0);
}

// A side that was brought back and only read leaves memory again without a
// write; once changed, it is written anew and comes back with the change.
TEST_F(KvSideGrooveStoreTest, SideOnlyReadLeavesWithoutWriteAndChangedSideIsWrittenAnew)
{
    KvSide side;
    fillSide(side);
    KvGrooveBuffer groove = side.getGrooveBufferRefConst();
    const KvStereoBuffer preview = side.getPreviewBufferRefConst();
    ASSERT_TRUE(side.moveGrooveDataOut(dataFolder()));
    const auto files = dataFolder().findChildFiles(juce::File::findFiles, false);
    ASSERT_EQ(files.size(), 1);
    const juce::File data_file = files.getFirst();
    // A time no write of this run can give the file.
    const juce::Time long_ago(2001, 0, 1, 0, 0);
    ASSERT_TRUE(data_file.setLastModificationTime(long_ago));

    for (int trip = 0; trip < 2; ++trip)
    {
        SCOPED_TRACE(trip);
        const KvSide& reader = side;
        runOnWorker([&] {
            expectSameGroove(reader.getGrooveBufferRefConst(), groove);
            expectSamePreview(reader.getPreviewBufferRefConst(), preview);
        });
        ASSERT_TRUE(side.moveGrooveDataOut(dataFolder()));
        EXPECT_FALSE(side.isGrooveDataInMemory());
        EXPECT_EQ(data_file.getLastModificationTime(), long_ago);
    }

    runOnWorker([&] { side.getGrooveBufferRef().setSample(KvGrooveBuffer::kLeft, 10, 0.5f); });
    groove.setSample(KvGrooveBuffer::kLeft, 10, 0.5f);
    ASSERT_TRUE(side.moveGrooveDataOut(dataFolder()));
    ASSERT_TRUE(data_file.existsAsFile());
    EXPECT_NE(data_file.getLastModificationTime(), long_ago);
    runOnWorker([&] {
        expectSameGroove(side.getGrooveBufferRefConst(), groove);
        expectSamePreview(side.getPreviewBufferRefConst(), preview);
    });
}

// A copy written ahead (the current side at the end of a groove run) keeps
// the data in memory; leaving memory later writes nothing.
TEST_F(KvSideGrooveStoreTest, CopyWrittenAheadLetsTheSideLeaveWithoutAWrite)
{
    KvSide side;
    fillSide(side);
    const KvGrooveBuffer groove = side.getGrooveBufferRefConst();
    ASSERT_TRUE(side.writeGrooveDataCopy(dataFolder()));
    EXPECT_TRUE(side.isGrooveDataInMemory());
    const auto files = dataFolder().findChildFiles(juce::File::findFiles, false);
    ASSERT_EQ(files.size(), 1);
    const juce::Time long_ago(2001, 0, 1, 0, 0);
    ASSERT_TRUE(files.getFirst().setLastModificationTime(long_ago));

    ASSERT_TRUE(side.moveGrooveDataOut(dataFolder()));
    EXPECT_FALSE(side.isGrooveDataInMemory());
    EXPECT_EQ(files.getFirst().getLastModificationTime(), long_ago);
    runOnWorker([&] { expectSameGroove(side.getGrooveBufferRefConst(), groove); });
}

// A side large enough to be read back in several pieces at once: every value
// lands where it belongs across the pieces' edges.
TEST_F(KvSideGrooveStoreTest, LargeSideComesBackWholeFromSeveralPieces)
{
    constexpr int samples = 3'000'000; // about 96 MB of data file
    KvSide side;
    auto& groove = side.getGrooveBufferRef();
    groove.setSize(samples, false);
    for (int c = 0; c < KvGrooveBuffer::kNumChannels; ++c)
        for (int i = 0; i < samples; ++i)
            groove.setSample(c, i, static_cast<float>(i) + 0.25f * static_cast<float>(c));
    groove.processRadius(0, samples);
    auto& preview = side.getPreviewBufferRef();
    preview.resizeKeeping(samples);
    for (int c = 0; c < KvStereoBuffer::ChannelCount; ++c)
        for (int i = 0; i < samples; ++i)
            preview.setSample(c, i, -static_cast<float>(i) - 0.5f * static_cast<float>(c));
    const std::vector<double> radius(groove.getRadiusData(), groove.getRadiusData() + samples);

    ASSERT_TRUE(side.moveGrooveDataOut(dataFolder()));
    const KvSide& reader = side;
    runOnWorker([&] { EXPECT_EQ(reader.bringDataBack(), LoadResult::Loaded); });
    const auto& back = reader.getGrooveBufferRefConst();
    const auto& back_preview = reader.getPreviewBufferRefConst();
    ASSERT_EQ(back.getNumSamples(), samples);
    ASSERT_EQ(back_preview.getNumSamples(), samples);
    // Counted, not asserted one by one: millions of values.
    std::int64_t wrong = 0;
    for (int i = 0; i < samples; ++i)
    {
        for (int c = 0; c < KvGrooveBuffer::kNumChannels; ++c)
            wrong += back.getSample(c, i) != static_cast<float>(i) + 0.25f * static_cast<float>(c) ? 1 : 0;
        wrong += back.getRadiusData()[i] != radius[static_cast<std::size_t>(i)] ? 1 : 0;
        for (int c = 0; c < KvStereoBuffer::ChannelCount; ++c)
            wrong += back_preview.getSample(c, i) != -static_cast<float>(i) - 0.5f * static_cast<float>(c) ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0);
}

// Before a new layout the groove goes, wherever it is; the preview stays.
TEST_F(KvSideGrooveStoreTest, DiscardingTheGrooveKeepsThePreview)
{
    for (const bool out : {false, true})
    {
        SCOPED_TRACE(out ? "out of memory" : "in memory");
        KvSide side;
        fillSide(side);
        const KvStereoBuffer preview = side.getPreviewBufferRefConst();
        if (out)
        {
            ASSERT_TRUE(side.moveGrooveDataOut(dataFolder()));
        }
        const juce::File old_file = side.discardGroove();
        EXPECT_TRUE(side.isGrooveDataInMemory());
        EXPECT_EQ(side.getGrooveSampleCount(), 0);
        // A groove in memory lends its memory to the new layout; one out of
        // memory is not read back for it.
        EXPECT_EQ(side.getGrooveBufferRefConst().getCapacity(), out ? 0 : groove_samples);
        expectSamePreview(side.getPreviewBufferRefConst(), preview);
        // The file held the old groove: it is the caller's to remove, and
        // the side no longer uses it. Leaving memory writes a new one.
        EXPECT_EQ(old_file.existsAsFile(), out);
        EXPECT_TRUE(old_file.deleteFile());
        ASSERT_TRUE(side.moveGrooveDataOut(dataFolder()));
        EXPECT_EQ(dataFolder().getNumberOfChildFiles(juce::File::findFiles), 1);
        runOnWorker([&] { expectSamePreview(side.getPreviewBufferRefConst(), preview); });
        EXPECT_EQ(side.getGrooveSampleCount(), 0);
        side.clearGrooveData();
    }
}

// A data file that vanished while its side was back in memory (a working
// directory emptied by hand) is written again, not trusted.
TEST_F(KvSideGrooveStoreTest, MissingFileOfACleanSideIsWrittenAgain)
{
    KvSide side;
    fillSide(side);
    const KvGrooveBuffer groove = side.getGrooveBufferRefConst();
    ASSERT_TRUE(side.moveGrooveDataOut(dataFolder()));
    runOnWorker([&] { static_cast<void>(std::as_const(side).getGrooveBufferRefConst()); });
    ASSERT_TRUE(dataFolder().deleteRecursively());

    ASSERT_TRUE(side.moveGrooveDataOut(dataFolder()));
    EXPECT_FALSE(side.isGrooveDataInMemory());
    runOnWorker([&] { expectSameGroove(side.getGrooveBufferRefConst(), groove); });
}

// A paint never waits for the disk: on the message thread a side that is out
// reads as empty (the check names the fault) and stays out with its file.
TEST_F(KvSideGrooveStoreTest, TheMessageThreadNeverReadsTheDataFile)
{
    KvSide side;
    fillSide(side);
    const KvGrooveBuffer groove = side.getGrooveBufferRefConst();
    ASSERT_TRUE(side.moveGrooveDataOut(dataFolder()));
    {
        const KV::Test::KvExpectedFailedChecks expected("never read on the message thread");
        const KvSide& reader = side;
        EXPECT_EQ(reader.getGrooveBufferRefConst().getNumSamples(), 0);
        EXPECT_EQ(reader.getPreviewBufferRefConst().getNumSamples(), 0);
        EXPECT_EQ(side.getGrooveBufferRef().getNumSamples(), 0);
        EXPECT_EQ(reader.bringDataBack(), LoadResult::Stopped);
        EXPECT_EQ(expected.count(), 4);
    }
    EXPECT_FALSE(side.isGrooveDataInMemory());
    EXPECT_EQ(side.getGrooveSampleCount(), groove_samples);
    ASSERT_EQ(dataFolder().getNumberOfChildFiles(juce::File::findFiles), 1);
    runOnWorker([&] { expectSameGroove(side.getGrooveBufferRefConst(), groove); });
}

// A side coming back tells how far it got and stops when asked, staying out;
// a data file that is gone or damaged is reported as lost, not raised: the
// side is empty then, and says so until a new preview is laid in.
TEST_F(KvSideGrooveStoreTest, ALoadReportsProgressStopsWhenAskedAndFindsALostFile)
{
    KvSide side;
    fillSide(side);
    const KvGrooveBuffer groove = side.getGrooveBufferRefConst();
    const std::int64_t bytes = side.getUsedMemorySize();
    ASSERT_TRUE(side.moveGrooveDataOut(dataFolder()));
    EXPECT_EQ(side.getMemorySizeWhenBack(), groove_samples * std::int64_t{4 * 4 + 8} + preview_samples * std::int64_t{2 * 4});
    EXPECT_EQ(side.getMemorySizeWhenBack(), bytes);

    KvSideLoadMonitor stopping(bytes, {}, [] { return true; });
    runOnWorker([&] { EXPECT_EQ(side.bringDataBack(&stopping), LoadResult::Stopped); });
    EXPECT_FALSE(side.isGrooveDataInMemory());

    std::vector<int> percents;
    KvSideLoadMonitor following(bytes, [&percents](int percent) { percents.push_back(percent); }, {});
    runOnWorker([&] { EXPECT_EQ(side.bringDataBack(&following), LoadResult::Loaded); });
    EXPECT_TRUE(side.isDataInMemory());
    EXPECT_EQ(percents, std::vector<int>{100}) << "one piece: under 32 MiB";
    expectSameGroove(side.getGrooveBufferRefConst(), groove);

    const std::vector<std::pair<const char*, std::function<void(const juce::File&)>>> damages = {
        {"gone", [](const juce::File& file) { ASSERT_TRUE(file.deleteFile()); }},
        {"cut short", [](const juce::File& file) { ASSERT_TRUE(file.replaceWithText("KVSIDE01")); }},
        {"another kind of file", [](const juce::File& file) {
             juce::MemoryBlock bytes;
             ASSERT_TRUE(file.loadFileAsData(bytes));
             static_cast<char*>(bytes.getData())[0] = 'X';
             ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
         }},
        {"bytes changed in place", [](const juce::File& file) { changeBytesInPlace(file, file.getSize() / 2, 16); }},
        // The layout before the checksums: another mark, no checksums behind the data.
        {"earlier layout", [](const juce::File& file) {
             juce::MemoryBlock bytes;
             ASSERT_TRUE(file.loadFileAsData(bytes));
             static_cast<char*>(bytes.getData())[7] = '1';
             ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize() - 16));
         }},
    };
    for (const auto& [name, damage] : damages)
    {
        SCOPED_TRACE(name);
        KvSide lost;
        fillSide(lost);
        ASSERT_TRUE(lost.moveGrooveDataOut(dataFolder()));
        const auto files = dataFolder().findChildFiles(juce::File::findFiles, false, "side-" + lost.getUuid().toString() + "*");
        ASSERT_EQ(files.size(), 1);
        damage(files.getFirst());
        runOnWorker([&] { EXPECT_EQ(lost.bringDataBack(), LoadResult::Lost); });
        EXPECT_TRUE(lost.wasGrooveDataLost());
        EXPECT_TRUE(lost.isGrooveDataInMemory());
        EXPECT_EQ(lost.getGrooveSampleCount(), 0);
        EXPECT_EQ(lost.getPreviewSampleCount(), 0);
        EXPECT_FALSE(files.getFirst().existsAsFile());
        // A new layout does not end it: the preview is still to be made.
        static_cast<void>(lost.discardGroove());
        lost.getGrooveBufferRef().setSize(10, true);
        EXPECT_TRUE(lost.wasGrooveDataLost());
        lost.getPreviewBufferRef().resizeKeeping(10);
        EXPECT_FALSE(lost.wasGrooveDataLost());
    }
}

// The layout drops the groove of a side whose data file was lost and finds
// the loss: the preview is gone too and must be made anew.
TEST_F(KvSideGrooveStoreTest, DiscardingTheGrooveOfALostFileFindsTheLoss)
{
    KvSide side;
    fillSide(side);
    ASSERT_TRUE(side.moveGrooveDataOut(dataFolder()));
    ASSERT_TRUE(dataFolder().deleteRecursively());
    EXPECT_EQ(side.discardGroove(), juce::File());
    EXPECT_TRUE(side.wasGrooveDataLost());
    EXPECT_TRUE(side.isGrooveDataInMemory());
    EXPECT_EQ(side.getPreviewSampleCount(), 0);
}

TEST_F(KvSideGrooveStoreTest, CopyOfASideThatIsOutHasItsOwnDataAndTheFileGoesWithTheSide)
{
    KvGrooveBuffer groove;
    {
        KvSide side;
        fillSide(side);
        groove = side.getGrooveBufferRefConst();
        ASSERT_TRUE(side.moveGrooveDataOut(dataFolder()));

        const KvSide copy(side);
        EXPECT_TRUE(copy.isGrooveDataInMemory());
        EXPECT_FALSE(copy.wasGrooveDataLost());
        expectSameGroove(copy.getGrooveBufferRefConst(), groove);
        EXPECT_FALSE(side.isGrooveDataInMemory());
        ASSERT_EQ(dataFolder().getNumberOfChildFiles(juce::File::findFiles), 1);
    }
    EXPECT_EQ(dataFolder().getNumberOfChildFiles(juce::File::findFiles), 0);
}

// A data file that cannot be written leaves the side whole in memory.
TEST_F(KvSideGrooveStoreTest, FailedWriteKeepsTheSideInMemory)
{
    struct Case
    {
        const char* name;
        bool folder_is_a_file;
        std::int64_t write_limit;
    };
    const Case cases[] = {
        {"unwritable folder (a file stands in its place)", true, -1},
        {"disk full after the first bytes", false, 4096},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const juce::File folder = m_scratch.folder().getChildFile(juce::String("case-") + (c.folder_is_a_file ? "1" : "2"));
        if (c.folder_is_a_file)
        {
            ASSERT_TRUE(folder.replaceWithText("in the way"));
        }
        KvSide side;
        fillSide(side);
        const KvGrooveBuffer groove = side.getGrooveBufferRefConst();
        const KvStereoBuffer preview = side.getPreviewBufferRefConst();

        KvSafeFileWriter::setWriteLimitForTesting(c.write_limit);
        const auto reset = Orlisk::Lib::Util::finally([] { KvSafeFileWriter::setWriteLimitForTesting(-1); });
        EXPECT_FALSE(side.moveGrooveDataOut(folder));
        EXPECT_TRUE(side.isGrooveDataInMemory());
        expectSameGroove(side.getGrooveBufferRefConst(), groove);
        expectSamePreview(side.getPreviewBufferRefConst(), preview);
        if (!c.folder_is_a_file)
        {
            EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 0);
        }
    }
}

TEST_F(KvSideGrooveStoreTest, ClearDropsDataAndFile)
{
    KvSide side;
    fillSide(side);
    ASSERT_TRUE(side.moveGrooveDataOut(dataFolder()));
    side.clearGrooveData();
    EXPECT_TRUE(side.isGrooveDataInMemory());
    EXPECT_EQ(side.getGrooveBufferRefConst().getNumSamples(), 0);
    EXPECT_EQ(side.getPreviewBufferRefConst().getNumSamples(), 0);
    EXPECT_EQ(dataFolder().getNumberOfChildFiles(juce::File::findFiles), 0);
}

// Readers share the project-data read lock, so several may ask for a side
// that is out at once. The first one is held inside its read until every
// other one waits for it: the file is read once, and every reader sees the
// whole side.
TEST_F(KvSideGrooveStoreTest, ReadersBringingBackAtOnceWaitForTheFirstAndEachGetWholeData)
{
    KvSide side;
    fillSide(side);
    const KvGrooveBuffer groove = side.getGrooveBufferRefConst();
    const KvStereoBuffer preview = side.getPreviewBufferRefConst();
    ASSERT_TRUE(side.moveGrooveDataOut(dataFolder()));
    const juce::File file = dataFileOf(side);
    ASSERT_TRUE(file.existsAsFile());

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const auto close_watch = Orlisk::Lib::Util::finally([watch] { ::close(watch); });
    ASSERT_GE(::inotify_add_watch(watch, file.getFullPathName().toRawUTF8(), IN_OPEN), 0);
    int opens = 0;
    const auto countOpens = [watch, &opens] {
        alignas(inotify_event) char events[4096];
        for (ssize_t got = 0; (got = ::read(watch, events, sizeof(events))) > 0;)
            for (const char* at = events; at < events + got; at += sizeof(inotify_event) + reinterpret_cast<const inotify_event*>(at)->len)
                ++opens;
    };

    std::promise<void> inside;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    bool first_ask = true;
    KvSideLoadMonitor holding(side.getMemorySizeWhenBack(), {}, [&] {
        if (std::exchange(first_ask, false))
        {
            inside.set_value();
            if (released.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
                ADD_FAILURE() << "the first reader was never let go";
        }
        return false;
    });
    bool released_once = false;
    const auto letGo = [&] {
        if (!std::exchange(released_once, true))
            release.set_value();
    };
    const auto let_go_on_failure = Orlisk::Lib::Util::finally(letGo);
    auto first = std::async(std::launch::async, [&side, &holding] { return side.bringDataBack(&holding); });
    ASSERT_EQ(inside.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // Taken now: an open queued behind another one not yet taken would merge with it.
    countOpens();
    ASSERT_EQ(opens, 1);

    constexpr int reader_count = 4;
    std::array<std::atomic<long>, reader_count> thread_ids{};
    std::array<std::atomic<bool>, reader_count> done{};
    std::vector<std::future<bool>> readers;
    for (int r = 0; r < reader_count; ++r)
        readers.push_back(std::async(std::launch::async, [&, r] {
            const auto finished = Orlisk::Lib::Util::finally([&done, r] { done[static_cast<std::size_t>(r)] = true; });
            thread_ids[static_cast<std::size_t>(r)] = static_cast<long>(::syscall(SYS_gettid));
            const KvSide& reader = side;
            if (r % 2 == 0)
            {
                const auto& seen = reader.getGrooveBufferRefConst();
                if (seen.getNumSamples() != groove.getNumSamples())
                    return false;
                for (int i = 0; i < groove.getNumSamples(); ++i)
                    for (int c = 0; c < KvGrooveBuffer::kNumChannels; ++c)
                        if (seen.getSample(c, i) != groove.getSample(c, i) || seen.getRadiusData()[i] != groove.getRadiusData()[i])
                            return false;
                return true;
            }
            const auto& seen = reader.getPreviewBufferRefConst();
            if (seen.getNumSamples() != preview.getNumSamples())
                return false;
            for (int c = 0; c < KvStereoBuffer::ChannelCount; ++c)
                for (int i = 0; i < preview.getNumSamples(); ++i)
                    if (seen.getSample(c, i) != preview.getSample(c, i))
                        return false;
            return true;
        }));

    // Until each other reader sleeps on a lock (or is through, or has opened
    // the file itself: both faults).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (true)
    {
        countOpens();
        bool all_waiting = true;
        for (std::size_t r = 0; r < reader_count; ++r)
            all_waiting = all_waiting && (done[r] || (thread_ids[r] != 0 && waitingSystemCall(thread_ids[r]) == SYS_futex));
        if (all_waiting || opens > 1)
            break;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the other readers neither waited nor read";
        std::this_thread::yield();
    }
    letGo();
    ASSERT_EQ(first.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(first.get(), LoadResult::Loaded);
    for (auto& reader : readers)
    {
        ASSERT_EQ(reader.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_TRUE(reader.get());
    }
    countOpens();
    EXPECT_EQ(opens, 1) << "the readers that came during the first one's read must wait for it";
    EXPECT_TRUE(side.isGrooveDataInMemory());
}

// A data file damaged in place (its size as it was) is lost wherever the
// damage lies: in the groove, in the preview, on either side of the chunk
// that holds the end of the groove, in the header or in the checksums. A
// read of the preview alone (before a new layout) finds damage to the
// preview, and keeps a preview whose bytes are whole.
TEST_F(KvSideGrooveStoreTest, BytesChangedInPlaceAreFoundAsALoss)
{
    // 36 MB of groove and 1.6 MB of preview: the end of the groove lies
    // inside the second piece of 32 MiB the file is read in.
    constexpr int samples = 1'500'000;
    constexpr int preview_length = 200'000;
    constexpr std::int64_t header = 48;
    constexpr std::int64_t groove_end = header + std::int64_t{samples} * 24;
    KvSide original;
    auto& groove = original.getGrooveBufferRef();
    groove.setSize(samples, false);
    for (int c = 0; c < KvGrooveBuffer::kNumChannels; ++c)
        for (int i = 0; i < samples; ++i)
            groove.setSample(c, i, static_cast<float>(i % 1000) * 0.001f + static_cast<float>(c));
    groove.processRadius(0, samples);
    auto& preview = original.getPreviewBufferRef();
    preview.resizeKeeping(preview_length);
    for (int c = 0; c < KvStereoBuffer::ChannelCount; ++c)
        for (int i = 0; i < preview_length; ++i)
            preview.setSample(c, i, -static_cast<float>(i % 777) * 0.001f - static_cast<float>(c));

    struct Case
    {
        const char* where;
        std::int64_t offset; // negative: from the end
        bool preview_whole;
    };
    const Case cases[] = {
        {"groove, first piece", header + 1000, true},
        {"groove, its last bytes", groove_end - 8, true},
        {"preview, its first bytes", groove_end + 8, false},
        {"preview, its last bytes", -16 - 8, false},
        {"header: the sample rate", 8, false},
        {"checksum of the groove", -16, true},
        {"checksum of the preview", -8, false},
    };
    for (const auto& c : cases)
    {
        for (const bool preview_only : {false, true})
        {
            SCOPED_TRACE(std::string(c.where) + (preview_only ? ", preview read alone" : ", whole side read"));
            KvSide side(original);
            ASSERT_TRUE(side.moveGrooveDataOut(dataFolder()));
            const juce::File file = dataFileOf(side);
            ASSERT_TRUE(file.existsAsFile());
            const std::int64_t size = file.getSize();
            changeBytesInPlace(file, c.offset, 4);
            ASSERT_EQ(file.getSize(), size);
            if (preview_only)
            {
                const juce::File old_file = side.discardGroove();
                const bool lost = !c.preview_whole;
                EXPECT_EQ(side.wasGrooveDataLost(), lost);
                EXPECT_EQ(old_file.existsAsFile(), !lost);
                if (!lost)
                {
                    expectSamePreview(side.getPreviewBufferRefConst(), original.getPreviewBufferRefConst());
                }
                static_cast<void>(old_file.deleteFile());
            }
            else
            {
                runOnWorker([&] { EXPECT_EQ(side.bringDataBack(), LoadResult::Lost); });
                EXPECT_TRUE(side.wasGrooveDataLost());
                EXPECT_EQ(side.getGrooveSampleCount(), 0);
                EXPECT_FALSE(file.existsAsFile());
            }
        }
    }
}
