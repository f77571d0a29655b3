/*
 * Takes a temporary folder through zipping, extraction and deletion on the real file system, then
 * feeds the extraction an archive whose entry points outside its target. The helpers report
 * trouble through KvTestVerify, so a counting functor stands in for the raised error and lets a
 * test go on after a failed check. Folders made by the helpers are also appended to the caller's
 * list, which the first test uses to clean up.
 */
#include "Test/Utilities/KvTestingFileUtils.h"
#include "Test/Utilities/KvTestVerify.h"
#include "Utilities/KvFile.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using KV::Test::Util::KvTestingFileUtils;
using KV::Test::Util::KvTestVerify;

namespace
{
// Counts failed checks instead of raising them.
class FailedChecks
{
public:
    // The functor captures this object, so it must not stay installed after the object is gone;
    // the destructor empties the setting.
    FailedChecks() { KvTestVerify::m_verify_functor = [this] { ++m_count; }; }
    ~FailedChecks() { KvTestVerify::m_verify_functor = nullptr; }
    int count() const { return m_count; }

private:
    int m_count = 0;
};
} // namespace

TEST(KvTestingFileUtils, ZipAndExtractRoundTripInThePrivateTemporaryFolder)
{
    FailedChecks failed;
    std::vector<juce::File> created;
    const juce::File source = KvTestingFileUtils::createTemporaryTestFolder(created);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_TRUE(source.isDirectory());
    EXPECT_EQ(source.getParentDirectory(), KV::Util::KvFile::getTempDataDirectory());
    EXPECT_TRUE(source.getFileName().startsWith("KvTestFolder-"));
    // The prefix "KvTestFolder-" has 13 characters, and 32 more follow it.
    EXPECT_EQ(source.getFileName().length(), 13 + 32);

    ASSERT_TRUE(source.getChildFile("one.txt").replaceWithText("first"));
    ASSERT_TRUE(source.getChildFile(".two").replaceWithText("second"));
    ASSERT_TRUE(source.getChildFile("sub").createDirectory().wasOk());
    // Only files directly in the folder are zipped. This one lies a level deeper, so the archive
    // holds two entries and not three.
    ASSERT_TRUE(source.getChildFile("sub/three.txt").replaceWithText("not taken"));

    const juce::File zip = KvTestingFileUtils::zipFolderToTemporaryTestFile(source);
    EXPECT_TRUE(zip.getFileName().startsWith("KvTestFile-"));
    EXPECT_EQ(zip.getParentDirectory(), KV::Util::KvFile::getTempDataDirectory());
    juce::ZipFile archive(zip);
    ASSERT_EQ(archive.getNumEntries(), 2);
    // Stored, not compressed: the texts stand in the archive as they are.
    juce::MemoryBlock bytes;
    ASSERT_TRUE(zip.loadFileAsData(bytes));
    const std::string raw(static_cast<const char*>(bytes.getData()), bytes.getSize());
    EXPECT_NE(raw.find("first"), std::string::npos);

    const juce::File extracted = KvTestingFileUtils::extractToTemporaryTestFolder(created, zip);
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[1], extracted);
    // A set makes the comparison independent of the order in which the folder is listed.
    std::set<std::string> names;
    for (const auto& file : KvTestingFileUtils::getFilesInFolder(extracted))
        names.insert(file.getFileName().toStdString());
    EXPECT_EQ(names, (std::set<std::string>{"one.txt", ".two"}));
    EXPECT_EQ(extracted.getChildFile("one.txt").loadFileAsString(), "first");
    EXPECT_EQ(extracted.getChildFile(".two").loadFileAsString(), "second");

    EXPECT_EQ(failed.count(), 0);
    EXPECT_TRUE(KvTestingFileUtils::deleteTestFileOrFolder(zip));
    for (const auto& folder : created)
        EXPECT_TRUE(KvTestingFileUtils::deleteTestFileOrFolder(folder));
    EXPECT_FALSE(source.exists());
    EXPECT_EQ(failed.count(), 0);

    // A missing file is not deleted and fails the check.
    EXPECT_FALSE(KvTestingFileUtils::deleteTestFileOrFolder(zip));
    // The count goes from 0 to 1 here, so the failure belongs to this second deletion alone.
    EXPECT_EQ(failed.count(), 1);
}

TEST(KvTestingFileUtils, ArchiveThatEscapesItsFolderFailsTheExtraction)
{
    FailedChecks failed;
    // The inner block closes the output stream before the extraction opens the same file.
    const juce::File zip = KvTestingFileUtils::createTemporaryTestFile();
    {
        juce::MemoryOutputStream data;
        juce::ZipFile::Builder builder;
        const juce::String text("x");
        // The builder takes ownership of the stream, and the final true makes the stream keep its
        // own copy of the bytes.
        builder.addEntry(new juce::MemoryInputStream(text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 0,
                         "../escaped.txt", juce::Time::getCurrentTime());
        juce::FileOutputStream stream(zip);
        ASSERT_TRUE(builder.writeToStream(stream, nullptr));
    }
    std::vector<juce::File> created;
    const juce::File folder = KvTestingFileUtils::extractToTemporaryTestFolder(created, zip);
    EXPECT_EQ(failed.count(), 1);
    // From the extraction folder, "../" leads to its parent, so that is where an escaped file
    // would appear.
    EXPECT_FALSE(folder.getParentDirectory().getChildFile("escaped.txt").exists());
    zip.deleteFile();
    folder.deleteRecursively();
}
