#include "Components/FileHandlers/KvExportNaming.h"
#include "Components/TextTranslationHandler/KvComponent_TextTranslationHandler.h"
#include "Source/Components/FileHandlers/KvFileHandlersTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using KV::Test::captureError;

class KvExportNamingTest : public KV::Test::KvFileWriterTest
{
protected:
    KvExportNamingTest() { m_texts.create(); }
    ~KvExportNamingTest() override { m_texts.destroy(); }

    juce::File exportPath() const { return m_scratch.file("exports"); }

    KV::Lifecycle::KvComponent_TextTranslationHandler m_texts;
};

struct TitleCase
{
    const char* title;
    const char* folder; // below the export path
};

// Titles from project files and the project info dialog: the folder always
// lies directly inside the export path, one folder whatever separators the
// title holds; nothing of the title climbs out or starts over at "/" or the
// home folder.
TEST_F(KvExportNamingTest, EveryTitleNamesANewFolderInsideTheExportPath)
{
    const std::string long_title(300, 'x');
    const TitleCase cases[] = {
        {"Album", "Album"},
        {"", "New Project"},
        {".", "New Project"},
        {"..", "New Project"},
        {"../x", "x"},
        {"/etc", "etc"},
        {"~", "New Project"},
        {"~/x", "x"},
        {"a/b", "a-b"},
        {"a/../../b", "a-b"},
        {"Vol 2 \xe2\x9c\x93 \xe6\x97\xa5\xe6\x9c\xac/test", "Vol 2 \xe2\x9c\x93 \xe6\x97\xa5\xe6\x9c\xac-test"},
        {"a//b/", "a-b"},
        {"a,b", "ab"},
        {"a\tb", "ab"},
        {" Side Project ", "Side Project"},
        {long_title.c_str(), nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        const juce::File folder = KvExportNaming::createExportDirectory(exportPath(), juce::String::fromUTF8(c.title));
        EXPECT_TRUE(folder.isDirectory());
        // One folder, never nested.
        EXPECT_EQ(folder.getParentDirectory(), exportPath());
        if (c.folder != nullptr)
        {
            EXPECT_EQ(folder.getRelativePathFrom(exportPath()), juce::String::fromUTF8(c.folder));
        }
        else
        {
            EXPECT_LE(folder.getFileName().getNumBytesAsUTF8(), 255u);
            EXPECT_TRUE(folder.getFileName().startsWith("xxxx"));
        }
        folder.deleteRecursively();
    }
}

// A taken name gets " 2", then " 3", each built from the first name; a file
// of that name counts as taken as well.
TEST_F(KvExportNamingTest, TakenNamesAreNumberedFromTheFirstName)
{
    const juce::File first = KvExportNaming::createExportDirectory(exportPath(), "Album");
    EXPECT_EQ(first, exportPath().getChildFile("Album"));
    EXPECT_EQ(KvExportNaming::createExportDirectory(exportPath(), "Album"), exportPath().getChildFile("Album 2"));
    ASSERT_TRUE(exportPath().getChildFile("Album 3").create());
    EXPECT_EQ(KvExportNaming::createExportDirectory(exportPath(), "Album"), exportPath().getChildFile("Album 4"));
    EXPECT_FALSE(exportPath().getChildFile("Album 2 2").exists());

    // The chosen export path is used as it is, characters and all.
    const juce::File chosen = m_scratch.file("my,exports #1");
    EXPECT_EQ(KvExportNaming::createExportDirectory(chosen, "Album"), chosen.getChildFile("Album"));
    EXPECT_TRUE(chosen.getChildFile("Album").isDirectory());
}

// No export path, or a folder that cannot be made (a file stands in the
// way), raises Directory::Create naming the folder; nothing is made.
TEST_F(KvExportNamingTest, AFolderThatCannotBeMadeRaisesTheDirectoryError)
{
    const auto none = captureError([] { KvExportNaming::createExportDirectory(juce::File(), "Album"); });
    EXPECT_EQ(none.code, 101);
    EXPECT_FALSE(juce::File("/Album").exists());

    ASSERT_TRUE(m_scratch.file("blocker").create());
    const auto blocked =
        captureError([this] { KvExportNaming::createExportDirectory(m_scratch.file("blocker"), "Album"); });
    EXPECT_EQ(blocked.code, 101);
    EXPECT_EQ(blocked.filename, m_scratch.file("blocker").getChildFile("Album").getFullPathName().toStdString());
}

struct NameCase
{
    const char* label;
    int index;
    const char* title;
    const char* master;
    const char* preview;
};

// The file names of both audio exports: track numbers count from 01 as the
// window shows them, the master's with one blank before the title, the
// preview's with " - "; labels and titles with path parts stay one plain name.
TEST_F(KvExportNamingTest, AudioFileNamesKeepTheirLayoutAndStayPlainNames)
{
    const NameCase cases[] = {
        {"A", 0, "Intro", "Master - Side A - 01 Intro.wav", "Preview - Side A - 01 - Intro.wav"},
        {"A", 8, "Nine", "Master - Side A - 09 Nine.wav", "Preview - Side A - 09 - Nine.wav"},
        {"A", 9, "Ten", "Master - Side A - 10 Ten.wav", "Preview - Side A - 10 - Ten.wav"},
        {"A", 10, "Eleven", "Master - Side A - 11 Eleven.wav", "Preview - Side A - 11 - Eleven.wav"},
        {"B", 99, "Hundredth", "Master - Side B - 100 Hundredth.wav", "Preview - Side B - 100 - Hundredth.wav"},
        {"B", 100, "Next", "Master - Side B - 101 Next.wav", "Preview - Side B - 101 - Next.wav"},
        {"a/b", 0, "a/b", "Master - Side ab - 01 ab.wav", "Preview - Side ab - 01 - ab.wav"},
        {"../x", 0, "../x", "Master - Side ..x - 01 ..x.wav", "Preview - Side ..x - 01 - ..x.wav"},
        {"x/../../y", 0, "x/../../y", "Master - Side x....y - 01 x....y.wav", "Preview - Side x....y - 01 - x....y.wav"},
    };
    const juce::File folder = m_scratch.folder();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const juce::String master = KvExportNaming::latheMasterTrackName(c.label, c.index, c.title, ".wav");
        const juce::String preview = KvExportNaming::previewTrackName(c.label, c.index, c.title, ".wav");
        EXPECT_EQ(master, juce::String(c.master));
        EXPECT_EQ(preview, juce::String(c.preview));
        for (const auto& name : {master, preview, KvExportNaming::latheMasterSideName(c.label, ".flac"),
                                 KvExportNaming::previewSideName(c.label, ".wav"),
                                 KvExportNaming::grooveFileName("Mix", c.label)})
            EXPECT_EQ(KvExportNaming::fileInFolder(folder, name).getParentDirectory(), folder) << name;
    }
    EXPECT_EQ(KvExportNaming::latheMasterSideName("A", ".flac"), "Master - Side A.flac");
    EXPECT_EQ(KvExportNaming::previewSideName("B", ".wav"), "Preview - Side B.wav");
    EXPECT_EQ(KvExportNaming::grooveFileName("Mix", "A"), "Mix - Side A.grv");
}

// A name past the file system's limit keeps its extension and stays within
// 255 bytes, cut between characters.
TEST_F(KvExportNamingTest, LongNamesAreCutBetweenCharactersKeepingTheExtension)
{
    juce::String title;
    for (int i = 0; i < 200; ++i)
        title += juce::String::charToString(0x00e9); // two bytes each
    const juce::String name = KvExportNaming::latheMasterTrackName("A", 3, title, ".flac");
    EXPECT_LE(name.getNumBytesAsUTF8(), 255u);
    EXPECT_TRUE(name.endsWith(".flac"));
    EXPECT_TRUE(name.startsWith("Master - Side A - 04 "));
    EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(name.toRawUTF8(), 1000));
    EXPECT_EQ(KvExportNaming::fileInFolder(m_scratch.folder(), name).getFileName(), name);

    EXPECT_EQ(KvExportNaming::defaultFileName("Mix: live", ".grv"), "Mix live.grv");
    EXPECT_EQ(KvExportNaming::defaultFileName("", ".grv"), "New Project.grv");
    EXPECT_EQ(KvExportNaming::defaultFileName(juce::String::repeatedString("y", 300), ".grv").length(), 128 + 4);
}

// Names that are no plain file name of the folder raise File::Open; a new
// export's target that exists already raises File::Write and is left alone.
TEST_F(KvExportNamingTest, OnlyPlainNamesInsideTheFolderAreAccepted)
{
    for (const char* name : {"", ".", "..", "a/b", "../x", "/etc/passwd"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(captureError([&] { KvExportNaming::fileInFolder(m_scratch.folder(), name); }).code, 53);
    }
    const juce::File existing = m_scratch.file("Cut Sheet.html");
    ASSERT_TRUE(existing.replaceWithText("kept"));
    EXPECT_EQ(captureError([&] { KvExportNaming::newFileInFolder(m_scratch.folder(), "Cut Sheet.html"); }).code, 54);
    EXPECT_EQ(existing.loadFileAsString(), "kept");
    EXPECT_EQ(KvExportNaming::newFileInFolder(m_scratch.folder(), "Issues.csv"), m_scratch.file("Issues.csv"));
}
} // namespace
