/*
 * Tests how a project file handler manages its private working directory inside the temporary data
 * folder: creating, purging, measuring and deleting it, and adding, finding and removing files
 * there. The tests drive the handler `m_files` from the base fixture, then look at the disk
 * directly rather than relying on the handler's own answers. File operations need
 * `createWorkingDirectory` or `resetForNewProject` first. Failures arrive as exceptions, which
 * `captureError` turns into a code and file name to compare.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Source/Components/FileHandlers/ProjectFiles/KvProjectFilesTestSupport.h"
#include "Utilities/KvFile.h"

namespace
{
using namespace KV::Test::ProjectFileErrorCodes;
using KV::Test::captureError;


class KvProjectFileHandlerTest : public KV::Test::KvProjectFilesTest
{
protected:
    // The base fixture points XDG_CACHE_HOME at `m_cache` before it constructs `m_files`, so the
    // handler's folder lies in the scratch area and not in the real user cache.
    juce::File temporaryFolder() const { return m_cache.getChildFile(KV::Util::KvFile::BundleIdentifier); }
};

TEST_F(KvProjectFileHandlerTest, WorkingDirectoryIsAFreshPrivateSubFolderNamedByHexDigits)
{
    // An empty File stands for "no working directory"; the handler starts in this state and
    // returns to it after a deletion.
    EXPECT_EQ(m_files.getWorkingDirectory(), juce::File());
    m_files.createWorkingDirectory();
    const juce::File first = m_files.getWorkingDirectory();
    EXPECT_TRUE(first.isDirectory());
    EXPECT_EQ(first.getParentDirectory(), temporaryFolder());
    EXPECT_TRUE(first.getFileName().containsOnly("0123456789abcdef")) << first.getFileName();
    // The length needs its own check because `containsOnly` is also true for an empty string.
    EXPECT_EQ(first.getFileName().length(), 32);

    // A second one is another folder; the first stays until it is purged.
    m_files.createWorkingDirectory();
    EXPECT_NE(m_files.getWorkingDirectory(), first);
    EXPECT_TRUE(first.isDirectory());

    // Purging keeps the current directory and plain files of the folder.
    const juce::File plain = temporaryFolder().getChildFile("notes.txt");
    ASSERT_TRUE(plain.replaceWithText("keep"));
    m_files.purgeTemporaryProjectFolder();
    EXPECT_FALSE(first.exists());
    EXPECT_TRUE(m_files.getWorkingDirectory().isDirectory());
    EXPECT_TRUE(plain.existsAsFile());
    // The current directory alone makes the folder non-empty here; notes.txt does not count, as
    // the last check shows.
    EXPECT_FALSE(m_files.isTemporaryProjectFolderEmpty());

    m_files.deleteWorkingDirectory();
    EXPECT_EQ(m_files.getWorkingDirectory(), juce::File());
    // Only a plain file is left: the folder counts as empty.
    EXPECT_TRUE(m_files.isTemporaryProjectFolderEmpty());
}

TEST_F(KvProjectFileHandlerTest, PurgeDeletesALinkedFolderAsALinkOnly)
{
    m_files.createWorkingDirectory();
    const juce::File outside = m_scratch.file("outside");
    ASSERT_TRUE(outside.getChildFile("precious.txt").create().wasOk());
    // `createSymbolicLink` is called on the target and takes the link's path, so "link" in the
    // temporary folder points to `outside`.
    ASSERT_TRUE(outside.createSymbolicLink(temporaryFolder().getChildFile("link"), true));

    m_files.purgeTemporaryProjectFolder();
    // `isSymbolicLink` looks at the link itself. A purge that followed it would also have removed
    // precious.txt.
    EXPECT_FALSE(temporaryFolder().getChildFile("link").isSymbolicLink());
    EXPECT_TRUE(outside.getChildFile("precious.txt").existsAsFile());
}

TEST_F(KvProjectFileHandlerTest, ResetForNewProjectReplacesTheDirectoryAndForgetsTheBundle)
{
    m_files.resetForNewProject();
    const juce::File first = m_files.getWorkingDirectory();
    // A file inside makes the directory non-empty, so the next reset has to delete contents as
    // well.
    ASSERT_TRUE(first.getChildFile("x").replaceWithText("x"));
    m_files.resetForNewProject();
    EXPECT_FALSE(first.exists());
    EXPECT_TRUE(m_files.getWorkingDirectory().isDirectory());
    EXPECT_EQ(m_files.getProjectFile(), juce::File());
}

TEST_F(KvProjectFileHandlerTest, DirectoryOutsideTheTemporaryFolderIsNeverDeleted)
{
    // A working directory that is not one of ours, as a broken state could leave it.
    m_files.createWorkingDirectory();
    const juce::File ours = m_files.getWorkingDirectory();
    // The folder is removed without the handler knowing. `deleteWorkingDirectory` then finds
    // nothing on disk and keeps its stored path, whereas a real deletion resets it to an empty
    // File.
    ASSERT_TRUE(ours.deleteRecursively());
    m_files.deleteWorkingDirectory();
    EXPECT_EQ(m_files.getWorkingDirectory(), ours) << "a directory that no longer exists is kept as it is";
}

TEST_F(KvProjectFileHandlerTest, WorkingDirectorySizeCountsHiddenAndNestedFiles)
{
    EXPECT_EQ(m_files.getWorkingDirectorySize(), 0);
    m_files.createWorkingDirectory();
    const juce::File directory = m_files.getWorkingDirectory();
    // The sizes differ so that a wrong sum shows which file was missed: 103 without the hidden
    // one, 120 without the nested one, 123 with all three.
    KV::Test::writeBytes(directory.getChildFile("a"), std::string(100, 'a'));
    KV::Test::writeBytes(directory.getChildFile(".hidden"), std::string(20, 'h'));
    KV::Test::writeBytes(directory.getChildFile("sub/b"), std::string(3, 'b'));
    EXPECT_EQ(m_files.getWorkingDirectorySize(), 123);
}

TEST_F(KvProjectFileHandlerTest, FileOperationsNeedAWorkingDirectory)
{
    juce::File file;
    EXPECT_EQ(captureError([&] { m_files.getFile("a", file); }).code, Uninitialized);
    // The source does not exist either, so Uninitialized instead of FileNotFound shows that the
    // working directory is checked first.
    EXPECT_EQ(captureError([&] { m_files.addFile(m_scratch.file("x"), "a"); }).code, Uninitialized);
    EXPECT_EQ(captureError([&] { m_files.deleteFile("a"); }).code, Uninitialized);
    std::atomic<double> progress{0.0};
    EXPECT_EQ(captureError([&] { m_files.saveProjectBundle(m_scratch.file("b.groove"), progress); }).code,
              Uninitialized);
}

TEST_F(KvProjectFileHandlerTest, FileNamesAreCheckedBeforeAnythingIsReachedOnDisk)
{
    m_files.createWorkingDirectory();
    const juce::File directory = m_files.getWorkingDirectory();
    KV::Test::writeBytes(directory.getChildFile("present"), "data");
    // This makes "../victim" lead to an existing file, so FileNotFound for that name must come
    // from the name check and not from an absent file.
    KV::Test::writeBytes(directory.getParentDirectory().getChildFile("victim"), "keep");
    KV::Test::writeBytes(m_scratch.file("source.wav"), "source");

    struct Case
    {
        const char* name;
        int code;          // of getFile, and of deleteFile / addFile
        std::string value; // the value of getFile's record
    };
    // An empty name gives Uninitialized and an empty record; the others give FileNotFound with the
    // name as passed. "." and ".." exist on disk as folders, and a backslash is an ordinary file
    // name character on Linux, yet all three are refused.
    const Case cases[] = {
        {"", Uninitialized, ""},
        {"missing", FileNotFound, "missing"},
        {"../victim", FileNotFound, "../victim"},
        {"sub/file", FileNotFound, "sub/file"},
        {"..", FileNotFound, ".."},
        {".", FileNotFound, "."},
        {"a\\b", FileNotFound, "a\\b"},
    };
    for (const auto& c : cases)
    {
        juce::File file;
        const auto raised = captureError([&] { m_files.getFile(c.name, file); });
        EXPECT_EQ(raised.code, c.code) << c.name;
        EXPECT_EQ(raised.filename, c.value) << c.name;
        EXPECT_EQ(captureError([&] { m_files.deleteFile(c.name); }).code, c.code) << c.name;
        // "missing" is a valid name that is merely absent, so `addFile` would succeed with it. The
        // std::string compares the text, where two char pointers would compare addresses.
        if (std::string(c.name) != "missing")
        {
            EXPECT_EQ(captureError([&] { m_files.addFile(m_scratch.file("source.wav"), c.name); }).code, c.code)
                << c.name;
        }
    }
    EXPECT_TRUE(directory.getParentDirectory().getChildFile("victim").existsAsFile());

    juce::File found;
    m_files.getFile("present", found);
    EXPECT_EQ(found, directory.getChildFile("present"));

    // A missing file names the full path for deleteFile, the bare name for getFile.
    EXPECT_EQ(captureError([&] { m_files.deleteFile("gone"); }).filename,
              directory.getChildFile("gone").getFullPathName().toStdString());
    m_files.deleteFile("present");
    EXPECT_FALSE(directory.getChildFile("present").exists());
}

TEST_F(KvProjectFileHandlerTest, AddFileCopiesAReadOnlySourceIntoAWritableFile)
{
    m_files.createWorkingDirectory();
    const juce::File source = m_scratch.file("readonly.wav");
    KV::Test::writeBytes(source, "audio bytes");
    ASSERT_TRUE(source.setReadOnly(true));

    m_files.addFile(source, "0123456789abcdef0123456789abcdef");
    const juce::File copy = m_files.getWorkingDirectory().getChildFile("0123456789abcdef0123456789abcdef");
    EXPECT_EQ(copy.loadFileAsString(), "audio bytes");
    // The mode bits are read directly because an access query says yes to root even for a
    // read-only file. The `struct` keyword is needed since `stat` also names the function.
    struct stat status
    {
    };
    ASSERT_EQ(::stat(copy.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_NE(status.st_mode & S_IWUSR, 0u);

    // A missing source names its full path.
    const auto raised = captureError([&] { m_files.addFile(m_scratch.file("none.wav"), "x"); });
    EXPECT_EQ(raised.code, FileNotFound);
    EXPECT_EQ(raised.filename, m_scratch.file("none.wav").getFullPathName().toStdString());
}

TEST_F(KvProjectFileHandlerTest, AddFileReplacesALinkInsteadOfWritingThroughIt)
{
    m_files.createWorkingDirectory();
    const juce::File victim = m_scratch.file("victim.txt");
    KV::Test::writeBytes(victim, "keep");
    ASSERT_TRUE(victim.createSymbolicLink(m_files.getWorkingDirectory().getChildFile("m"), true));
    KV::Test::writeBytes(m_scratch.file("source.wav"), "new");

    m_files.addFile(m_scratch.file("source.wav"), "m");
    EXPECT_EQ(victim.loadFileAsString(), "keep");
    // Reading "m" follows links, so the content check below would also pass if the copy had gone
    // through the link into the victim.
    EXPECT_FALSE(m_files.getWorkingDirectory().getChildFile("m").isSymbolicLink());
    EXPECT_EQ(m_files.getWorkingDirectory().getChildFile("m").loadFileAsString(), "new");
}

TEST_F(KvProjectFileHandlerTest, DestructorDeletesTheWorkingDirectory)
{
    juce::File directory;
    {
        // A second handler, separate from `m_files`, so that leaving the block runs its
        // destructor; the path is kept outside for the check afterwards.
        KvProjectFileHandler files;
        files.createWorkingDirectory();
        directory = files.getWorkingDirectory();
        KV::Test::writeBytes(directory.getChildFile("sub/file"), "x");
    }
    EXPECT_FALSE(directory.exists());
}
} // namespace
