/*
 * Exercises a writer that collects output in a temporary file beside the target and puts it in the
 * target's place only on commit. Some tests call the static writeFile(), which does the whole
 * sequence; others hold a writer object so they can interfere between writing and commit().
 * Failures pass through captureError(), which turns the raised error into a code and a file name
 * to compare. The listing of the scratch folder then shows whether a temporary file stayed behind.
 * The write limit is static state shared by the writers, so a test that sets it depends on its
 * being put back to -1.
 */
#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Source/Infrastructure/Common/KvSafeFileWriterTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using KV::Test::captureError;

namespace
{
using KV::Test::FileWriteError;
using KvSafeFileWriterTest = KV::Test::KvFileWriterTest;

TEST_F(KvSafeFileWriterTest, WritesNewAndReplacesExistingFilesLeavingNoTemporary)
{
    // Neither sub nor sub/folder exists yet, so the first write also has to create the parent
    // folders.
    const auto target = m_scratch.file("sub/folder/doc.json");
    KvSafeFileWriter::writeFile(target, std::string("first"));
    EXPECT_EQ(target.loadFileAsString(), "first");

    ::chmod(target.getFullPathName().toRawUTF8(), 0600);
    // The 14 bytes are the text without its terminating zero, which would otherwise end up in the
    // file.
    juce::MemoryBlock block("second, longer", 14);
    KvSafeFileWriter::writeFile(target, block);
    EXPECT_EQ(target.loadFileAsString(), "second, longer");
    struct stat info{};
    ASSERT_EQ(::stat(target.getFullPathName().toRawUTF8(), &info), 0);
    // The mask 0777 drops the file type bits that st_mode also holds, leaving the permissions
    // alone to compare.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the replaced file's permissions are kept";

    // A shorter content leaves nothing of the longer one.
    KvSafeFileWriter::writeFile(target, [](juce::OutputStream& out) { out << "3"; });
    EXPECT_EQ(target.loadFileAsString(), "3");
    // The count includes hidden entries, so a leftover temporary file would make it 2.
    EXPECT_EQ(target.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

// Several threads writing at once (sides leaving memory during a groove run),
// both durabilities: each file ends whole, and no temporary is left.
TEST_F(KvSafeFileWriterTest, WritersOnSeveralThreadsAtOnceEachLeaveTheirFile)
{
    constexpr int threads = 4;
    constexpr int files_each = 10;
    std::vector<std::future<void>> writers;
    for (int t = 0; t < threads; ++t)
        writers.push_back(std::async(std::launch::async, [this, t] {
            // The thread number t is captured by value because the outer loop changes it while the
            // threads run. It is part of each file name, so no two threads share a target; even
            // threads write Synced, odd ones SessionOnly.
            for (int f = 0; f < files_each; ++f)
                KvSafeFileWriter::writeFile(
                    m_scratch.file("file-" + juce::String(t) + "-" + juce::String(f)),
                    [t, f](juce::OutputStream& out) { out << "content " << t << " " << f; },
                    t % 2 == 0 ? KvSafeFileWriter::Durability::Synced : KvSafeFileWriter::Durability::SessionOnly);
        }));
    for (auto& writer : writers)
    {
        ASSERT_EQ(writer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        // get() rethrows what the thread threw, so a failed write surfaces here instead of being
        // lost with the future.
        writer.get();
    }
    for (int t = 0; t < threads; ++t)
        for (int f = 0; f < files_each; ++f)
            EXPECT_EQ(m_scratch.file("file-" + juce::String(t) + "-" + juce::String(f)).loadFileAsString(),
                      "content " + juce::String(t) + " " + juce::String(f));
    // Four threads with ten files each give 40 entries; one forgotten temporary file would make it
    // 41.
    EXPECT_EQ(m_scratch.folder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), threads * files_each);
}

// A write that fails part-way, at the first byte or during a later block,
// raises the write error and leaves the earlier file (or no file) untouched.
TEST_F(KvSafeFileWriterTest, FailedWriteKeepsThePreviousFileAndRaisesTheWriteError)
{
    const std::string content(100000, 'x');
    // Each limit is below the 100000 bytes of content, so both writes fail in each round: at the
    // first byte with 0, and only at the last one with 99999.
    for (const std::int64_t limit : {std::int64_t{0}, std::int64_t{1}, std::int64_t{4096}, std::int64_t{99999}})
    {
        SCOPED_TRACE(limit);
        const auto existing = m_scratch.file("existing.bin");
        const auto fresh = m_scratch.file("fresh.bin");
        // This write needs the limit switched off, which the end of the previous round has done.
        KvSafeFileWriter::writeFile(existing, std::string("old content"));

        KvSafeFileWriter::setWriteLimitForTesting(limit);
        const auto replaced = captureError([&] { KvSafeFileWriter::writeFile(existing, content); });
        const auto created = captureError([&] { KvSafeFileWriter::writeFile(fresh, content); });
        // Switched off before the checks, so that the next round can set up its file. If something
        // other than a KvError escapes captureError(), this line is skipped and the fixture's
        // destructor resets the limit.
        KvSafeFileWriter::setWriteLimitForTesting(-1);

        EXPECT_EQ(replaced.code, FileWriteError);
        EXPECT_EQ(replaced.filename, existing.getFullPathName().toStdString());
        EXPECT_EQ(created.code, FileWriteError);
        EXPECT_EQ(existing.loadFileAsString(), "old content");
        EXPECT_FALSE(fresh.exists());
        // One entry means that neither fresh.bin nor a temporary file of either attempt is left.
        EXPECT_EQ(m_scratch.entryNames(), juce::StringArray("existing.bin"));
    }
    // The exact limit is no failure.
    KvSafeFileWriter::setWriteLimitForTesting(static_cast<std::int64_t>(content.size()));
    // With a limit of 100000 and exactly 100000 bytes the write succeeds. The limit stays set
    // until the fixture is destroyed.
    KvSafeFileWriter::writeFile(m_scratch.file("exact.bin"), content);
    EXPECT_EQ(m_scratch.file("exact.bin").getSize(), static_cast<juce::int64>(content.size()));
}

// The stream reports no fault, but the temporary file lost bytes before the
// rename (another process truncated it, a full disk dropped delayed
// blocks): only the size check can tell, and the old file stays.
TEST_F(KvSafeFileWriterTest, TemporaryFileShortenedBeforeCommitKeepsThePreviousFile)
{
    const auto target = m_scratch.file("doc.json");
    KvSafeFileWriter::writeFile(target, std::string("old content"));
    const std::string content(5000, 'n');
    // The two lengths are the extremes of a loss: the whole content gone, and 4999 of 5000 bytes
    // kept.
    for (const off_t kept : {off_t{0}, off_t{4999}})
    {
        SCOPED_TRACE(kept);
        KvSafeFileWriter writer(target);
        writer.getStream().write(content.data(), content.size());
        // Without the flush, bytes could still wait in the stream's buffer; the size check below
        // would then fail, and a later flush could write to the file after it was cut.
        writer.getStream().flush();
        ASSERT_EQ(writer.getTemporaryFile().getSize(), static_cast<juce::int64>(content.size()));
        // The cut goes through the path, not the stream, so the stream still counts 5000 written
        // bytes.
        ASSERT_EQ(::truncate(writer.getTemporaryFile().getFullPathName().toRawUTF8(), kept), 0);

        const auto raised = captureError([&] { writer.commit(); });
        EXPECT_EQ(raised.code, FileWriteError);
        EXPECT_EQ(raised.filename, target.getFullPathName().toStdString());
        EXPECT_EQ(target.loadFileAsString(), "old content");
        // The writer is still alive here, so the failed commit() itself must have removed the
        // temporary file; the destructor has not run yet.
        EXPECT_EQ(m_scratch.entryNames(), juce::StringArray("doc.json"));
    }
}

TEST_F(KvSafeFileWriterTest, AbandonedOrThrowingWritersChangeNothing)
{
    const auto target = m_scratch.file("doc.txt");
    KvSafeFileWriter::writeFile(target, std::string("kept"));
    {
        // The inner block ends the writer's life without a commit, and its destructor has to
        // discard the temporary file.
        KvSafeFileWriter writer(target);
        writer.getStream() << "never committed";
        EXPECT_TRUE(writer.getTemporaryFile().existsAsFile());
        // A rename cannot cross file systems, so the temporary file has to lie in the target's own
        // folder.
        EXPECT_EQ(writer.getTemporaryFile().getParentDirectory(), target.getParentDirectory());
    }
    // The producer fails after some output has been written; its own exception must reach the
    // caller, and the half-written text must not reach the target.
    EXPECT_THROW(KvSafeFileWriter::writeFile(target,
                                             [](juce::OutputStream& out)
                                             {
                                                 out << "half";
                                                 throw std::runtime_error("producer failed");
                                             }),
                 std::runtime_error);
    EXPECT_EQ(target.loadFileAsString(), "kept");
    EXPECT_EQ(m_scratch.entryNames(), juce::StringArray("doc.txt"));
}

TEST_F(KvSafeFileWriterTest, UnwritableTargetsRaiseTheWriteError)
{
    // Two targets that no file can replace: an existing folder, and a path whose parent is a plain
    // file, so that its folder cannot be created.
    const auto folder = m_scratch.file("a_folder");
    folder.createDirectory();
    const auto blocker = m_scratch.file("plain_file");
    blocker.create();
    for (const auto& target : {folder, blocker.getChildFile("below_a_file.txt")})
    {
        SCOPED_TRACE(target.getFullPathName());
        const auto raised = captureError([&] { KvSafeFileWriter::writeFile(target, std::string("x")); });
        EXPECT_EQ(raised.code, FileWriteError);
        EXPECT_EQ(raised.filename, target.getFullPathName().toStdString());
    }
    // The folder is empty and could be deleted without trouble, so this makes sure the writer did
    // not clear it away to make room.
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(m_scratch.entryNames(), juce::StringArray("a_folder", "plain_file"));
}

// Writers that own their stream and patch a header at the end (seeking back)
// write through a reference; the size check follows the furthest byte.
TEST_F(KvSafeFileWriterTest, StreamReferenceWithHeaderPatching)
{
    const auto target = m_scratch.file("patched.bin");
    KvSafeFileWriter writer(target);
    {
        // The block ends the reference before commit(), so the stream's owner is finished with it
        // when the file is put in place.
        auto stream = writer.createStreamReference();
        stream->writeInt(0);
        stream->writeRepeatedByte(7, 1000);
        // The file holds 4 + 1000 = 1004 bytes by now. Going back to 0 and writing four bytes
        // leaves the position at 4, so a size check against the final position would reject a
        // complete file.
        ASSERT_TRUE(stream->setPosition(0));
        stream->writeInt(1000);
    }
    writer.commit();
    juce::MemoryBlock data;
    ASSERT_TRUE(target.loadFileAsData(data));
    ASSERT_EQ(data.getSize(), 1004u);
    // writeInt() stores the low byte first, hence the little-endian read. The value 1000 shows
    // that the patch replaced the placeholder 0.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(data.getData()), 1000u);
    // Index 1003 is the last byte, so the patch neither cut the file nor moved the data after the
    // header.
    EXPECT_EQ(static_cast<const char*>(data.getData())[1003], 7);

    // A second commit is a failure, not a silent success.
    EXPECT_EQ(captureError([&] { writer.commit(); }).code, FileWriteError);
}
} // namespace
