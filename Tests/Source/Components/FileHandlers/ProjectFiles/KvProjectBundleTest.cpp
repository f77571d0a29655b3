/*
 * Exercises saving, opening and refusing project bundles on real files in a scratch folder. The
 * usual path is buildProject, which sets up records and master files, then writeMembers, which
 * puts the documents into the working directory, then saveBundle, which packs that directory;
 * loadSide goes the other way, unzipping first and reading the documents second. Most tests
 * compare document texts, folder listings or bundle bytes from before and after a failure, so that
 * a refusal counts only if it left nothing changed. Limits are set through static test hooks that
 * have to be put back, because they would otherwise reach into later tests.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <cereal/details/helpers.hpp>

#include "Components/FileHandlers/ProjectFiles/KvProjectBundleArchive.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Tracks/KvAudioLoadLimit.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Source/Components/FileHandlers/ProjectFiles/KvProjectFilesTestSupport.h"
#include "Utilities/KvFile.h"

namespace
{
using namespace KV::Test::ProjectFileErrorCodes;
using KV::FileHandling::KvProjectBundleArchive;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
using KV::Test::captureError;
using KV::Test::KvZipFixtureEntry;

// The shift is done in 64 bits, since 1 << 32 does not fit a 32-bit int. The value is 4294967296,
// one more than the largest size a 32-bit ZIP field can hold.
constexpr std::int64_t GiB4 = std::int64_t{1} << 32;
// Expected where the bundle unpacks but one of its documents is refused; a case with this code
// also has to name that document.
constexpr int ParsingFailed = 150;

// The text with the number after `key` replaced by `number`.
std::string withNumber(std::string text, const std::string& key, const std::string& number)
{
    // Only the first occurrence of the key is changed, so the key must be specific enough to hit
    // the intended number.
    const auto start = text.find(key);
    // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns a string. The explicit return below stops the work instead.
    EXPECT_NE(start, std::string::npos) << key;
    if (start == std::string::npos)
        return text;
    // The key has to include the colon and the space after it, so that this position is the first
    // character of the number.
    const auto value = start + key.size();
    // The number ends at the next comma, line break or closing brace: with the key "MinLand": and
    // its space, a text "MinLand": 5, becomes "MinLand": NaN, and the comma stays. If none of the
    // three follows, the count is huge and replace cuts it down to the rest of the text.
    return text.replace(value, text.find_first_of(",\n}", value) - value, number);
}

// Adds the bundle round trip to the shared fixture. The helpers depend on order: saveBundle packs
// whatever lies in the working directory, so changed records reach a bundle only after
// writeMembers has run.
class KvProjectBundleTest : public KV::Test::KvProjectFilesTest
{
protected:
    // A folder that no load or save has any business in; tests put a file here and compare its
    // listing afterwards.
    juce::File outside() const { return m_scratch.file("outside"); }

    // Runs the load side on the file handler as the load jobs do: unzip,
    // then read; the code of the first error (-1 for none).
    KV::Test::KvRaisedError loadSide(const juce::File& bundle)
    {
        // Unzipping runs without the project data lock. If it fails, the read is skipped, so the
        // code returned is always that of the first step that went wrong.
        auto raised = captureError([&] { m_files.unzipProjectBundle(bundle); });
        if (raised.code != -1)
            return raised;
        // The read fills the project's records and so needs the write lock. captureError sits
        // inside the locked function, which means the error is already turned into a value before
        // the lock is given back.
        runLocked(LockFlags::AccessWrite, [&] { raised = captureError([&] { m_files.readProjectFile(m_job); }); });
        return raised;
    }


    // As the save action writes them: on its own thread, under the read lock.
    void writeMembers()
    {
        runLocked(LockFlags::AccessRead,
                  [this] { m_files.writeProjectFile(KvProjectDataLock::getAccessWithoutLocking(AccessType::Read)); });
    }

    // Packs the working directory under the given name and makes that file the handler's project
    // file. Call writeMembers first, or the bundle holds old documents or none.
    juce::File saveBundle(const char* name)
    {
        std::atomic<double> progress{0.0};
        const juce::File bundle = m_scratch.file("bundles").getChildFile(name);
        bundle.getParentDirectory().createDirectory();
        m_files.saveProjectBundle(bundle, progress);
        // A save that succeeds has to leave the progress at exactly 1.0, not merely near it.
        EXPECT_EQ(progress.load(), 1.0);
        return bundle;
    }

    // Gives the names as a set, which drops their order and any repeats; a test that cares about
    // order reads the central directory itself.
    std::set<std::string> memberNames(const juce::File& bundle)
    {
        std::set<std::string> names;
        for (const auto& entry : KV::Test::readZipCentralDirectory(bundle))
        {
            // Method 0 is "stored" in the ZIP format. Checking it here covers the entries of each
            // bundle that goes through this helper.
            EXPECT_EQ(entry.method, 0) << entry.name << " is stored uncompressed";
            names.insert(entry.name);
        }
        return names;
    }
};

// Runs the whole load side on crafted bundles and checks after each one the error, the open
// project's records, the outside folder and the temporary folder.
TEST_F(KvProjectBundleTest, HostileBundlesAreRefusedAndNothingOutsideIsTouched)
{
    buildProject({{{"00000000000000000000000000000001", 1, 0, 400}}});
    writeMembers();
    const juce::File good = saveBundle("good.groove");
    juce::MemoryBlock good_bytes;
    ASSERT_TRUE(good.loadFileAsData(good_bytes));
    const std::string valid_bytes(static_cast<const char*>(good_bytes.getData()), good_bytes.getSize());

    // The symlink case points at this file and the linked folder case at its parent; following
    // either link would show up as a change to the file or to the folder's listing.
    KV::Test::writeBytes(outside().getChildFile("victim.txt"), "keep");
    const std::string victim = outside().getChildFile("victim.txt").getFullPathName().toStdString();
    const std::string absolute = outside().getChildFile("abs.txt").getFullPathName().toStdString();
    // Holds the settings, metadata and data documents in that order. They serve both as the intact
    // parts of the crafted bundles and as the state the records must still have after each
    // refusal.
    const auto texts = documentTexts();
    // 1 MiB of zeros deflate to about 1 KiB; named 200 times they would unpack to 200 MiB.
    std::vector<KvZipFixtureEntry> bomb_entries{{"zeros", std::string(1 << 20, '\0'), 0100644, std::nullopt,
                                                 std::nullopt, true}};
    // Entries 1 to 199 carry no data of their own and refer back to the first entry's data, which
    // keeps the archive tiny while each name claims the full content.
    for (int copy = 1; copy < 200; ++copy)
        bomb_entries.push_back({"zeros" + std::to_string(copy), "", 0100644, std::nullopt, std::size_t{0}, true});
    const std::string bomb = KV::Test::writeZipFixture(bomb_entries);

    struct Case
    {
        const char* what;
        std::string bytes;
        int code;
        // The document a parsing error is about; the error names the bundle.
        const char* document;
    };
    // The octal modes are Unix file types: 0100644 a regular file, 0120777 a symbolic link,
    // 0010644 a fifo. The path m/n/../../../x goes down two folders and up three, so it ends one
    // above the start. The two sizes of 0xF0000000 are 3.75 GiB each: either fits a 32-bit field,
    // their sum of 7.5 GiB does not. The oversized settings are valid JSON followed by 16 MiB of
    // spaces, so that size is the only ground for refusing them.
    const Case cases[] = {
        {"parent step", KV::Test::writeZipFixture({{"../escape.txt", "x"}}), FileCorrupt, nullptr},
        {"absolute entry", KV::Test::writeZipFixture({{absolute, "x"}}), FileCorrupt, nullptr},
        {"climbs back out", KV::Test::writeZipFixture({{"m/n/../../../x", "x"}}), FileCorrupt, nullptr},
        {"backslash", KV::Test::writeZipFixture({{"..\\x", "x"}}), FileCorrupt, nullptr},
        {"symlink entry", KV::Test::writeZipFixture({{"metadata.json", victim, 0120777}}), FileCorrupt, nullptr},
        {"link then file",
         KV::Test::writeZipFixture({{"d", outside().getFullPathName().toStdString(), 0120777}, {"d/settings.json", "{}"}}),
         FileCorrupt, nullptr},
        {"fifo entry", KV::Test::writeZipFixture({{"pipe", "", 0010644}}), FileCorrupt, nullptr},
        {"entry shorter than its size", KV::Test::writeZipFixture({{"data.json", "0123456789", 0100644, 5000}}),
         FileCorrupt, nullptr},
        {"older format without reader", KV::Test::writeZipFixture({{"config.json", "{}"}}), VersionNotSupported, nullptr},
        {"name ending inside a character", KV::Test::writeZipFixture({{"settings.json\xE2\x82", "{}"}}), FileCorrupt,
         nullptr},
        {"name not UTF-8", KV::Test::writeZipFixture({{"a\xC0\x80", "x"}, {"metadata.json", "{}"}}), FileCorrupt, nullptr},
        {"one stretch of data named many times", bomb, FileCorrupt, nullptr},
        {"more than a bundle holds",
         KV::Test::writeZipFixture({{"a", "x", 0100644, 0xF0000000u, std::nullopt, true},
                                    {"b", "x", 0100644, 0xF0000000u, std::nullopt, true}}),
         FileCorrupt, nullptr},
        {"metadata nested a million levels deep",
         KV::Test::writeZipFixture({{"settings.json", texts[0]},
                                    {"metadata.json", "{\"metadata\":" + std::string(1000000, '['), 0100644,
                                     std::nullopt, std::nullopt, true},
                                    {"data.json", texts[2]}}),
         ParsingFailed, "metadata.json"},
        {"settings larger than a document",
         KV::Test::writeZipFixture({{"settings.json", texts[0] + std::string(16 << 20, ' '), 0100644, std::nullopt,
                                     std::nullopt, true},
                                    {"metadata.json", texts[1]},
                                    {"data.json", texts[2]}}),
         ParsingFailed, "settings.json"},
        {"zero byte in the settings",
         KV::Test::writeZipFixture(
             {{"settings.json", texts[0] + std::string(1, '\0')}, {"metadata.json", texts[1]}, {"data.json", texts[2]}}),
         ParsingFailed, "settings.json"},
        {"settings holding NaN",
         KV::Test::writeZipFixture({{"settings.json", withNumber(texts[0], "\"MinLand\": ", "NaN")},
                                    {"metadata.json", texts[1]},
                                    {"data.json", texts[2]}}),
         ParsingFailed, "settings.json"},
        {"data cut short",
         KV::Test::writeZipFixture({{"settings.json", texts[0]},
                                    {"metadata.json", texts[1]},
                                    {"data.json", texts[2].substr(0, texts[2].size() / 2)}}),
         ParsingFailed, "data.json"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case needs a new working directory, since a failed extraction before it left none.
        // The records stay as buildProject made them, which the comparison with texts below relies
        // on.
        m_files.resetForNewProject();
        // Taken before the load, because after a failed extraction the handler no longer knows the
        // folder whose removal is checked.
        const juce::File directory = m_files.getWorkingDirectory();
        // Both listings are taken per case, before the bundle is written and loaded, so that any
        // difference later belongs to this case alone.
        const juce::StringArray others_before = othersInTemporaryFolder();
        const juce::StringArray outside_before = KV::Test::filesBelow(outside());
        const juce::File bundle = m_scratch.file("hostile.groove");
        KV::Test::writeBytes(bundle, c.bytes);

        const auto raised = loadSide(bundle);
        EXPECT_EQ(raised.code, c.code);
        // A damaged document is named by the file the user opened, never by
        // the working directory; the reason begins with the document's name.
        if (c.code == ParsingFailed)
        {
            EXPECT_EQ(raised.filename, bundle.getFullPathName().toStdString());
            // Has to be fatal: the next line builds a std::string from this pointer, which is
            // undefined for null.
            ASSERT_NE(c.document, nullptr);
            // Searching backwards from position 0 can match only at the very start, so this is a
            // "begins with" test that does not scan the whole text.
            EXPECT_EQ(raised.additional_text.rfind(std::string(c.document) + ": ", 0), 0u) << raised.additional_text;
        }
        // Nothing reached the open project's records.
        EXPECT_EQ(documentTexts(), texts);
        // Only for this code does the test demand that the working directory is gone; for the
        // other codes it makes no statement about the folder.
        if (c.code == FileCorrupt)
        {
            EXPECT_EQ(raised.filename, bundle.getFullPathName().toStdString());
            EXPECT_FALSE(directory.exists()) << "a failed extraction leaves no working directory";
            // With the folder removed the handler has to forget it as well. An empty path and the
            // Uninitialized error from getFile show that no later call can work on a directory
            // that no longer exists.
            EXPECT_EQ(m_files.getWorkingDirectory(), juce::File());
            juce::File file;
            EXPECT_EQ(captureError([&] { m_files.getFile("settings.json", file); }).code, Uninitialized);
        }
        EXPECT_EQ(KV::Test::filesBelow(outside()), outside_before);
        EXPECT_EQ(othersInTemporaryFolder(), others_before);
        EXPECT_EQ(outside().getChildFile("victim.txt").loadFileAsString(), "keep");
        EXPECT_FALSE(m_scratch.file("escape.txt").exists());
    }
}

// A file that is no project (a text, a sound file, a saved project cut
// short, a bundle without its documents) is refused naming the file the user
// opened, never the working directory it was unpacked into.
TEST_F(KvProjectBundleTest, AFileThatIsNoProjectIsNamedAsOpened)
{
    buildProject({{{"00000000000000000000000000000001", 1, 0, 400}}});
    writeMembers();
    const juce::File good = saveBundle("good.groove");
    juce::MemoryBlock good_bytes;
    ASSERT_TRUE(good.loadFileAsData(good_bytes));
    // Built with an explicit length, because a bundle contains zero bytes at which a plain C
    // string would end.
    const std::string valid_bytes(static_cast<const char*>(good_bytes.getData()), good_bytes.getSize());
    const auto texts = documentTexts();
    // The sound file header is given with its length of 16 since it contains three zero bytes.
    // Half a bundle has lost its directory and end record, which ZIP keeps at the end of the file.
    // The last case has two documents but no metadata.json, so having some of the documents is not
    // enough to count as a project.
    const std::pair<const char*, std::string> cases[] = {
        {"plain text", "this is plain text, no archive"},
        {"sound file", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + std::string(64, '\0')},
        {"cut short", valid_bytes.substr(0, valid_bytes.size() / 2)},
        {"without its documents", KV::Test::writeZipFixture({{"settings.json", "{}"}, {"data.json", "{}"}})},
    };
    for (const auto& [what, bytes] : cases)
    {
        SCOPED_TRACE(what);
        m_files.resetForNewProject();
        const juce::File bundle = m_scratch.file("not a project.groove");
        KV::Test::writeBytes(bundle, bytes);
        const auto raised = loadSide(bundle);
        EXPECT_EQ(raised.code, FileCorrupt);
        EXPECT_EQ(raised.filename, bundle.getFullPathName().toStdString());
        // One and the same text for all four cases: whoever opened the file learns that it is no
        // project, not which step of the unpacking noticed.
        EXPECT_EQ(raised.additional_text, "This is not a Kelvane project, or it is damaged: it holds no project "
                                          "documents. Open a project saved by Kelvane.");
        EXPECT_EQ(documentTexts(), texts);
    }
}

// The archive's checks on their own: each hostile archive is refused with its
// reason, and whatever the extraction created is gone again; what was in
// the folder before stays.
TEST_F(KvProjectBundleTest, ExtractionRefusesHostileArchivesAndRemovesWhatItCreated)
{
    using Entry = KvZipFixtureEntry;
    // A full MiB that is declared once and deflated in the fixture, so two names for it would
    // double the unpacked size at almost no cost in the archive.
    const std::string zeros(1 << 20, '\0');
    // The reason is a fragment that must occur in the returned text, not the whole message.
    struct Case
    {
        const char* what;
        std::vector<Entry> entries;
        const char* reason;
    };
    // Messages count entries from 1. E2 82 is the start of a three-byte character without its last
    // byte, C0 80 a two-byte form of zero that UTF-8 forbids, and ED A0 80 a surrogate. Twice
    // 0x80000000 is exactly 4 GiB, the first total that is too large. In the last case entry c
    // unpacks to 10 bytes but claims 20, so its fault lies in the data and not in its name.
    const Case cases[] = {
        {"name ending inside a character", {{"a.txt", "x"}, {"b\xE2\x82", "y"}}, "Entry 2 has a name that is not UTF-8"},
        {"overlong zero in a name", {{"a\xC0\x80.txt", "x"}}, "Entry 1 has a name that is not UTF-8"},
        {"surrogate in a name", {{"a\xED\xA0\x80", "x"}}, "Entry 1 has a name that is not UTF-8"},
        {"two names for one stretch of data",
         {{"a", zeros, 0100644, std::nullopt, std::nullopt, true}, {"b", "", 0100644, std::nullopt, std::size_t{0}, true}},
         "Entries 1 and 2 share their data."},
        {"files of 4 GiB in total",
         {{"a", "x", 0100644, 0x80000000u, std::nullopt, true}, {"b", "x", 0100644, 0x80000000u, std::nullopt, true}},
         "a bundle holds less than 4 GiB"},
        {"data beyond the end", {{"a", "0123", 0100644, 5000u}}, "Entry 1 has data beyond the end of the bundle"},
        {"refused after two were written", {{"sub/a.txt", "x"}, {"b.txt", "y"}, {"../c", "z"}}, "\"..\""},
        {"entry claiming more than it holds after one was written",
         {{"sub/deeper/a.txt", "x"}, {"b", "0123456789", 0100644, std::nullopt, std::nullopt, true},
          {"c", "0123456789", 0100644, 20u, std::nullopt, true}},
         "Entry data ends early"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Emptied and created anew for each case, then given one file of its own; that file must
        // survive while everything the extraction added has to go.
        const juce::File folder = m_scratch.file("extract");
        folder.deleteRecursively();
        folder.createDirectory();
        KV::Test::writeBytes(folder.getChildFile("keep.txt"), "kept");
        const juce::File archive = m_scratch.file("hostile.zip");
        KV::Test::writeBytes(archive, KV::Test::writeZipFixture(c.entries));

        // extract reports by its return value: an empty string for success, otherwise the reason.
        // It does not know the project, so turning the reason into an error is up to the caller.
        const std::string reason = KvProjectBundleArchive::extract(archive, folder);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(KV::Test::filesBelow(folder), juce::StringArray("keep.txt"));
        EXPECT_EQ(folder.getChildFile("keep.txt").loadFileAsString(), "kept");
        // This is where the entry "../c" would land if its parent step were followed.
        EXPECT_FALSE(m_scratch.file("c").exists());
    }
}

// The framework reads everything from the directory's start to the end of
// the file into memory: a directory placed before a large entry's data is
// refused before that (the same archive with its data first is taken); a
// large file without an end record holds no entries.
TEST_F(KvProjectBundleTest, ADirectoryTooLargeToHoldIsRefusedBeforeItIsRead)
{
    // The limit is 16777216 bytes. One entry with that much content puts everything after a
    // leading directory just over it, by the size of the headers.
    const std::size_t limit = static_cast<std::size_t>(KvProjectBundleArchive::DirectoryLimit);
    const std::string data_first = KV::Test::writeZipFixture({{"pad", std::string(limit, 'p')}});
    // Rearranged as directory, local header and data, end record; the entry's
    // header offset (bytes 42 to 45 of the directory entry) and the
    // directory's offset (bytes 16 to 19 of the end record) follow.
    const auto putU32 = [](std::string& bytes, std::size_t at, std::uint32_t value)
    {
        // ZIP stores its numbers with the lowest byte first, so byte i takes bits 8*i to 8*i+7.
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
    };
    // The end record is 22 bytes long when the archive has no comment, so it starts that far from
    // the end.
    const std::size_t end_record = data_first.size() - 22;
    const auto u32At = [&data_first](std::size_t at)
    {
        std::uint32_t value = 0;
        // Goes from the highest byte down, shifting what it has by 8 each time. The cast to
        // unsigned char keeps bytes of 0x80 and above from being sign-extended into the upper
        // bits.
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(data_first[at + static_cast<std::size_t>(i)]);
        return value;
    };
    // The directory fills the space between this offset and the end record; everything before it
    // is the local header with the entry's data.
    const std::size_t directory_start = u32At(end_record + 16);
    std::string directory = data_first.substr(directory_start, end_record - directory_start);
    // With the directory at the front, the local header begins right behind it, at an offset equal
    // to the directory's size.
    putU32(directory, 42, static_cast<std::uint32_t>(directory.size()));
    std::string end = data_first.substr(end_record);
    // The directory now starts at byte 0. Both offsets have to agree with the new layout, or the
    // archive would be refused for being broken and not for its size.
    putU32(end, 16, 0);
    const std::string directory_first = directory + data_first.substr(0, directory_start) + end;

    // Reason and extracted are separate because an archive can be taken without error and still
    // yield nothing, as the one without an end record does.
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string reason; // empty: taken
        bool extracted;
    };
    // The first two archives have the same length and the same parts; only the order differs. In
    // the second, the stretch from the directory to the end of the file is the whole file, which
    // is why the message gives its full size.
    const Case cases[] = {
        {"data first", data_first, "", true},
        {"directory first", directory_first,
         "The bundle's directory would take " + std::to_string(directory_first.size()) +
             " bytes; a bundle's directory takes at most 16777216 bytes.",
         false},
        {"no end record", std::string(limit + 1, 'x'), "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const juce::File folder = m_scratch.file("extract");
        folder.deleteRecursively();
        folder.createDirectory();
        const juce::File archive = m_scratch.file("large.zip");
        KV::Test::writeBytes(archive, c.bytes);
        // Compared as a whole, so the byte count in the message is checked too.
        EXPECT_EQ(KvProjectBundleArchive::extract(archive, folder), c.reason);
        EXPECT_EQ(KV::Test::filesBelow(folder), c.extracted ? juce::StringArray("pad") : juce::StringArray());
    }
}

TEST_F(KvProjectBundleTest, BundleHoldsEveryRegularFileUnderItsRelativePath)
{
    // Starts with a project without tracks, so the three documents are the only members expected
    // at first.
    m_files.resetForNewProject();
    writeMembers();
    const juce::File bundle = saveBundle("empty.groove");
    EXPECT_EQ(memberNames(bundle), (std::set<std::string>{"settings.json", "metadata.json", "data.json"}));
    // A save makes its target the project file; the later save without a target depends on this.
    EXPECT_EQ(m_files.getProjectFile(), bundle);

    const juce::File directory = m_files.getWorkingDirectory();
    KV::Test::writeBytes(directory.getChildFile(".hidden"), "h");
    KV::Test::writeBytes(directory.getChildFile("sub/deeper/b"), "b");
    KV::Test::writeBytes(outside().getChildFile("victim.txt"), "secret");
    // Fatal on failure, because without the link its absence from the bundle would prove nothing.
    ASSERT_TRUE(outside().getChildFile("victim.txt").createSymbolicLink(directory.getChildFile("link"), true));

    // An empty file argument writes the bundle of the last save again.
    std::atomic<double> progress{0.0};
    m_files.saveProjectBundle(juce::File(), progress);
    // Hidden and nested files are packed, while the link is left out: neither its name nor the
    // text it points to may get into a bundle that is passed on.
    EXPECT_EQ(memberNames(bundle), (std::set<std::string>{"settings.json", "metadata.json", "data.json", ".hidden",
                                                          "sub/deeper/b"}));
    std::vector<std::string> names;
    for (const auto& entry : KV::Test::readZipCentralDirectory(bundle))
    {
        EXPECT_EQ(entry.external_attributes, 0u) << entry.name << " is a plain file entry";
        names.push_back(entry.name);
    }
    // The project documents first, so that a desktop knows the file by its
    // first entry, then in path order whatever order the folder lists them
    // in: a project saved twice gives the same bytes.
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"settings.json", "data.json", "metadata.json"}));
    // From the fourth name on only the path order counts: ".hidden" comes before "sub/deeper/b".
    EXPECT_TRUE(std::is_sorted(names.begin() + 3, names.end())) << ::testing::PrintToString(names);

    // Extracted again, the files come back with their contents.
    m_files.resetForNewProject();
    // Unzipping alone is enough to make the bundle the project file; the documents are not read
    // here.
    m_files.unzipProjectBundle(bundle);
    EXPECT_EQ(m_files.getWorkingDirectory().getChildFile("sub/deeper/b").loadFileAsString(), "b");
    EXPECT_EQ(m_files.getWorkingDirectory().getChildFile(".hidden").loadFileAsString(), "h");
    EXPECT_EQ(m_files.getProjectFile(), bundle);
}

TEST_F(KvProjectBundleTest, SaveNeedsATargetAndAWritablePlace)
{
    m_files.resetForNewProject();
    writeMembers();
    std::atomic<double> progress{0.0};
    // Nothing has been saved or opened since the reset, so there is no earlier target for the
    // empty argument to stand for.
    EXPECT_EQ(captureError([&] { m_files.saveProjectBundle(juce::File(), progress); }).code, Uninitialized);
    const juce::File folder = m_scratch.file("a folder");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    EXPECT_EQ(captureError([&] { m_files.saveProjectBundle(folder, progress); }).code, FileOpen);
    // A target that could not be written must not be remembered, or the next save without a target
    // would go to the folder.
    EXPECT_EQ(m_files.getProjectFile(), juce::File());

    // A read-only bundle is replaced by the new one.
    const juce::File bundle = saveBundle("readonly.groove");
    ASSERT_TRUE(bundle.setReadOnly(true));
    // The extra member tells the new bundle from the old one; without it, a save that silently
    // kept the read-only file would pass as well.
    KV::Test::writeBytes(m_files.getWorkingDirectory().getChildFile("added"), "new");
    saveBundle("readonly.groove");
    EXPECT_EQ(memberNames(bundle).count("added"), 1u);
}

TEST_F(KvProjectBundleTest, SaveThatFailsHalfWayKeepsThePreviousBundle)
{
    // 20000 frames give the archive enough bytes for the write limit to strike in the middle of
    // it, not at its start or end.
    buildProject({{{"00000000000000000000000000000002", 2, 0, 20000}}});
    writeMembers();
    const juce::File bundle = saveBundle("project.groove");
    juce::MemoryBlock before;
    ASSERT_TRUE(bundle.loadFileAsData(before));
    // Makes the new content differ from the old, so that equal bytes afterwards can only mean that
    // the old bundle was kept.
    KV::Test::writeBytes(m_files.getWorkingDirectory().getChildFile("extra"), std::string(30000, 'e'));

    // The archive stream breaks after 20000 of its more than 100000 bytes.
    KvSafeFileWriter::setWriteLimitForTesting(20000);
    std::atomic<double> progress{0.0};
    const auto raised = captureError([&] { m_files.saveProjectBundle(bundle, progress); });
    // Put back before anything is checked, as the limit is static and would break the writes of
    // later tests.
    KvSafeFileWriter::setWriteLimitForTesting(-1);

    EXPECT_EQ(raised.code, FileWrite);
    juce::MemoryBlock after;
    ASSERT_TRUE(bundle.loadFileAsData(after));
    EXPECT_TRUE(after == before) << "the previous bundle is intact";
    EXPECT_EQ(bundle.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles,
                                                                "*"),
              1);
    // The count above skips hidden files, this one includes them, so a leftover temporary file is
    // found under a dotted name too.
    EXPECT_EQ(bundle.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles, "*"), 1)
        << "no temporary file is left";
}

// A master file that goes after the save checked it, while the documents
// are written, still fails the save: the bundle would leave it out and could
// not be opened. The bundle saved before keeps every byte.
// The bytes packed are the bytes checked: a master file that goes, or whose
// content changes, between the check and the packing fails the packing.
TEST_F(KvProjectBundleTest, AMasterFileGoneOrChangedAfterTheCheckFailsThePackingAndKeepsThePreviousBundle)
{
    const juce::String m2 = "00000000000000000000000000000002";
    const juce::File elsewhere = m_scratch.file("elsewhere");
    // Overwrites `count` bytes from `offset` in place, keeping the length.
    const auto overwrite = [](const juce::File& file, std::int64_t offset, std::size_t count)
    {
        // JUCE opens an existing file for writing at its end without clearing it, so moving to the
        // offset overwrites in place and the length stays the same.
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk() && out.setPosition(offset));
        const std::string noise(count, '\x5a');
        ASSERT_TRUE(out.write(noise.data(), noise.size()));
    };
    // spoil runs after checkMasterFiles has accepted the files and before they are packed, which
    // is the gap this test is about.
    struct Case
    {
        const char* what;
        std::function<void(const juce::File& master)> spoil;
        int code;
    };
    // The link leads to the very same bytes and still counts as missing, since a master has to be
    // a regular file in the working folder. Cutting 4 bytes takes off one 32-bit sample, the
    // smallest loss of audio there can be.
    const Case cases[] = {
        {"gone", [](const juce::File& master) { ASSERT_TRUE(master.deleteFile()); }, TrackMasterFileMissing},
        {"a link to it in its place",
         [&elsewhere](const juce::File& master)
         {
             ASSERT_TRUE(master.moveFileTo(elsewhere));
             ASSERT_TRUE(elsewhere.createSymbolicLink(master, true));
         },
         TrackMasterFileMissing},
        {"other bytes of the same length", [&overwrite](const juce::File& master) { overwrite(master, 1000, 64); },
         TrackMasterFileChanged},
        {"its last sample cut off",
         [](const juce::File& master) { ASSERT_EQ(::truncate(master.getFullPathName().toRawUTF8(), master.getSize() - 4), 0); },
         TrackMasterFileChanged},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built anew for each case, because the one before has damaged or removed the second
        // master.
        buildProject({{{"00000000000000000000000000000001", 1, 0, 3000}}, {{m2, 2, 100, 2000}}});
        writeMembers();
        const juce::File bundle = saveBundle("project.groove");
        juce::MemoryBlock before;
        ASSERT_TRUE(bundle.loadFileAsData(before));

        KvProjectFileHandler::MasterFiles masters;
        // The check needs the project's tracks and so runs under the read lock. The record it
        // returns is handed to the save, which can then compare the files without holding the
        // lock.
        runLocked(LockFlags::AccessRead, [&] { masters = m_files.checkMasterFiles(m_handler.getProjectData()); });
        ASSERT_EQ(masters.size(), 2u);
        const juce::File master = m_files.getWorkingDirectory().getChildFile(m2);
        c.spoil(master);

        std::atomic<double> progress{0.0};
        const auto raised = captureError([&] { m_files.saveProjectBundle(bundle, progress, masters); });
        EXPECT_EQ(raised.code, c.code);
        // The message has to name what the user knows, the track's title and the side, and must
        // not show the internal file name.
        for (const juce::String& named :
             {juce::String("\"Track 0000\""), juce::String("side B")})
            EXPECT_TRUE(juce::String::fromUTF8(raised.public_text.c_str()).contains(named))
                << named << " in: " << raised.public_text;
        EXPECT_FALSE(juce::String::fromUTF8(raised.public_text.c_str()).contains(master.getFileName()))
            << "no internal file name in: " << raised.public_text;
        juce::MemoryBlock after;
        ASSERT_TRUE(bundle.loadFileAsData(after));
        EXPECT_TRUE(after == before) << "the bundle saved before keeps every byte";
        EXPECT_EQ(bundle.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles, "*"), 1)
            << "no temporary file is left";
        // After the link case these are a link and the file it leads to; both go, so that the next
        // case can create and move a master under the same names. Deleting a file that is not
        // there does no harm.
        master.deleteFile();
        elsewhere.deleteFile();
    }
}

// A master file is held against what Kelvane wrote into the working folder:
// the file it copied in, or the one it extracted from the bundle it opened;
// an open that failed leaves the open project's record as it was.
TEST_F(KvProjectBundleTest, AMasterFileIsHeldAgainstTheFileCopiedInOrExtracted)
{
    const juce::String m1 = "00000000000000000000000000000001";
    buildProject({{{m1, 1, 0, 3000}}});
    writeMembers();
    const juce::File bundle = saveBundle("project.groove");
    const juce::File broken = m_scratch.file("broken.groove");
    KV::Test::writeBytes(broken, "plain text");
    // A target of its own, so that the repeated saves leave the bundle that the last step opens
    // untouched.
    const juce::File target = m_scratch.file("bundles").getChildFile("again.groove");
    // Does a full save in its two stages: the check under the read lock, then the packing. It
    // returns the first error, or code -1 if both went through.
    const auto save = [&]
    {
        KvProjectFileHandler::MasterFiles masters;
        KV::Test::KvRaisedError raised;
        runLocked(LockFlags::AccessRead,
                  [&] { raised = captureError([&] { masters = m_files.checkMasterFiles(m_handler.getProjectData()); }); });
        if (raised.code != -1)
            return raised;
        std::atomic<double> progress{0.0};
        return captureError([&] { m_files.saveProjectBundle(target, progress, masters); });
    };
    struct Step
    {
        const char* what;
        std::function<void()> action;
    };
    // The steps build on each other and have to run in this order. The first uses the record made
    // when the file was copied in, the second must find that same record after a failed open, and
    // the third replaces folder and record by a completed load, which is why it needs no
    // abandonLoad.
    const Step steps[] = {
        {"as copied in", [] {}},
        {"after an open that failed",
         [&]
         {
             m_files.beginLoad();
             EXPECT_EQ(loadSide(broken).code, FileCorrupt);
             m_files.abandonLoad();
         }},
        {"as extracted from the bundle opened",
         [&]
         {
             m_files.beginLoad();
             EXPECT_EQ(loadSide(bundle).code, -1);
         }},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.action();
        // Looked up again after each step, because a completed load moves the project to another
        // working directory.
        const juce::File master = m_files.getWorkingDirectory().getChildFile(m1);
        juce::MemoryBlock original;
        ASSERT_TRUE(master.loadFileAsData(original));
        EXPECT_EQ(save().code, -1) << "unchanged, it is saved";
        {
            // The block closes the stream before the next save, so the changed bytes are in the
            // file when it is checked.
            juce::FileOutputStream out(master);
            ASSERT_TRUE(out.openedOk() && out.setPosition(2000));
            ASSERT_TRUE(out.write(std::string(64, 'z').data(), 64));
        }
        EXPECT_EQ(save().code, TrackMasterFileChanged) << "other bytes of the same length";
        // Restores the master for the next step, which again begins with a save that has to
        // succeed.
        ASSERT_TRUE(master.replaceWithData(original.getData(), original.getSize()));
    }
}

// A track whose master file name is not a plain file name of the working
// folder is refused by a save as missing, though a file of the right length
// lies where the name leads: nothing outside the folder is looked at.
TEST_F(KvProjectBundleTest, AMasterFileNameLeavingTheWorkingFolderIsRefusedAsMissing)
{
    const juce::String m1 = "00000000000000000000000000000001";
    buildProject({{{m1, 1, 0, 3000}}});
    const juce::File outside = m_files.getWorkingDirectory().getSiblingFile("outside");
    // An exact copy of a real master, so length and content give no reason for a refusal and only
    // the name is left as one.
    ASSERT_TRUE(m_files.getWorkingDirectory().getChildFile(m1).copyFileTo(outside));
    // From the working folder "../outside" leads to the copy just made. The track goes straight
    // into the records with the matching length of 3000 frames.
    m_handler.getProjectData().getSideRef(0).addTrack(KV::Data::KvTrack("../outside", "Stray", 0, 3000));
    KV::Test::KvRaisedError raised;
    runLocked(LockFlags::AccessRead,
              [&] { raised = captureError([&] { static_cast<void>(m_files.checkMasterFiles(m_handler.getProjectData())); }); });
    EXPECT_EQ(raised.code, TrackMasterFileMissing);
    EXPECT_NE(raised.values.find("Track:Stray; Side:A; "), std::string::npos) << raised.values;
    EXPECT_NE(raised.values.find("Reason:its name is not a plain file name of the working folder; "), std::string::npos)
        << raised.values;
}

TEST_F(KvProjectBundleTest, ArchiveLimitsAreCheckedBeforeWriting)
{
    using Member = KvProjectBundleArchive::Member;
    struct Case
    {
        const char* what;
        std::vector<Member> members;
        bool refused;
    };
    // Besides its data, a member costs a 30-byte local header, a 46-byte directory entry and its
    // name twice; the end record adds 22. For a one-letter name that is 100 bytes, so 4 GiB - 50
    // ends up 50 bytes over, while 4294967195 + 100 gives 4294967295, the largest 32-bit value.
    // 65536 members are one more than a 16-bit count can hold.
    const Case cases[] = {
        {"small project", {{"settings.json", 100}, {"data.json", 200}}, false},
        {"member just under 4 GiB, archive over", {{"m", GiB4 - 50}}, true},
        {"member of 4 GiB", {{"m", GiB4}}, true},
        {"two members adding up to 4 GiB", {{"a", GiB4 / 2}, {"b", GiB4 / 2}}, true},
        {"largest archive that fits", {{"m", GiB4 - 1 - 22 - 76 - 2}}, false},
        {"too many members", std::vector<Member>(65536, Member{"x", 1}), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!KvProjectBundleArchive::checkLimits(c.members).empty(), c.refused) << c.what;
}

TEST_F(KvProjectBundleTest, EntryNamesThatLeaveTheFolderAreRefused)
{
    // A single slash at the end marks a folder and is accepted, whereas an empty part in the
    // middle is not. "." and ".." are refused wherever they stand, even in "a/../b", which would
    // stay inside; a name that only begins with a dot is fine. Backslashes and control characters
    // are refused too.
    const std::pair<const char*, bool> cases[] = {
        {"settings.json", true}, {"sub/file", true},   {"folder/", true},  {".hidden", true},
        {"", false},             {"/abs", false},      {"../x", false},    {"a/../b", false},
        {"a/./b", false},        {"a//b", false},      {"a\\b", false},    {"..", false},
        {"a/..", false},         {"tab\tname", false},
    };
    for (const auto& [name, accepted] : cases)
        EXPECT_EQ(KvProjectBundleArchive::checkEntryName(name).empty(), accepted) << name;
}

TEST_F(KvProjectBundleTest, FailedReadLeavesTheLiveProjectAsItWas)
{
    // Sets a known rate first, so that the check at the end can notice a failed read that changed
    // it.
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(48000.0));
    buildProject({{{"00000000000000000000000000000003", 3, 0, 500}}});
    writeMembers();
    const auto texts = documentTexts();

    // Another project's members, with a broken side document.
    KV::Test::writeBytes(m_files.getWorkingDirectory().getChildFile("metadata.json"),
                         KV::Test::replacedOnce(texts[1], "Night Sessions", "Other Title"));
    // The metadata written above is valid and has a new title, while this document breaks off. Had
    // the read filled the live records document by document, the new title would already be in
    // them when the error comes.
    KV::Test::writeBytes(m_files.getWorkingDirectory().getChildFile("data.json"), "{ \"sides\": [ {");
    runLocked(LockFlags::AccessWrite, [this] { EXPECT_ANY_THROW(m_files.readProjectFile(m_job)); });
    EXPECT_EQ(documentTexts(), texts);
    // The rate is kept behind a static call and not in the records, so it is checked apart from
    // the document texts.
    EXPECT_EQ(KV::Audio::KvSampleRateHandler::getSampleRate(), 48000.0);
}

TEST_F(KvProjectBundleTest, PendingLoadKeepsTheOpenProjectsFilesUntilEverythingHasBeenRead)
{
    buildProject({{{"00000000000000000000000000000005", 5, 0, 300}}});
    writeMembers();
    const juce::File other_bundle = saveBundle("other.groove");
    // Saved second, which makes it the project file; going back after a failed load must lead to
    // this bundle and not to the other one.
    const juce::File open_bundle = saveBundle("open.groove");
    const juce::File open_directory = m_files.getWorkingDirectory();
    const juce::StringArray open_files = KV::Test::filesBelow(open_directory);
    // Makes sure the listing includes the master file, as otherwise the later comparison would not
    // notice its loss.
    ASSERT_TRUE(open_files.contains("00000000000000000000000000000005"));

    struct Case
    {
        const char* what;
        std::string bytes;
        int code;
    };
    const Case cases[] = {
        {"not a zip", "plain text", FileCorrupt},
        {"link entry", KV::Test::writeZipFixture({{"metadata.json", "/etc/hostname", 0120777}}), FileCorrupt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_files.beginLoad();
        // From beginLoad on, the handler's working directory is the load's new one; the open
        // project's folder is only set aside.
        const juce::File load_directory = m_files.getWorkingDirectory();
        EXPECT_NE(load_directory, open_directory);
        EXPECT_TRUE(m_files.isLoadPending());
        // A purge meanwhile keeps the open project's folder too.
        m_files.purgeTemporaryProjectFolder();
        EXPECT_TRUE(open_directory.isDirectory());

        const juce::File bundle = m_scratch.file("failing.groove");
        KV::Test::writeBytes(bundle, c.bytes);
        EXPECT_EQ(loadSide(bundle).code, c.code);
        // A failed load does not end by itself: it stays pending until abandonLoad removes its
        // folder and brings back the open project's folder and file.
        EXPECT_TRUE(m_files.isLoadPending());
        m_files.abandonLoad();

        EXPECT_FALSE(m_files.isLoadPending());
        EXPECT_EQ(m_files.getWorkingDirectory(), open_directory);
        EXPECT_EQ(m_files.getProjectFile(), open_bundle);
        EXPECT_EQ(KV::Test::filesBelow(open_directory), open_files);
        EXPECT_FALSE(load_directory.exists());
        EXPECT_TRUE(othersInTemporaryFolder().isEmpty()) << othersInTemporaryFolder().joinIntoString(", ");
    }

    // Read completely, the loaded project is the open one and the old folder goes.
    m_files.beginLoad();
    const juce::File load_directory = m_files.getWorkingDirectory();
    EXPECT_EQ(loadSide(other_bundle).code, -1);
    // The successful read is what ends the pending state and lets the new project take over.
    EXPECT_FALSE(m_files.isLoadPending());
    // Once a load has completed, abandonLoad changes nothing, so a caller may run it on every way
    // out without checking first.
    m_files.abandonLoad();
    EXPECT_EQ(m_files.getWorkingDirectory(), load_directory);
    EXPECT_EQ(m_files.getProjectFile(), other_bundle);
    EXPECT_FALSE(open_directory.exists());
    EXPECT_TRUE(othersInTemporaryFolder().isEmpty()) << othersInTemporaryFolder().joinIntoString(", ");
}

TEST_F(KvProjectBundleTest, TracksNamingOneMasterFileCannotAskForMoreMemoryThanALoadMayHold)
{
    // One master file of 20000 frames, named by 5 tracks on side 1 and 20 on
    // side 2: a small bundle, and 25 copies of the master's audio in memory.
    constexpr std::int64_t Frames = 20000;
    // Thus 20000 frames take 160000 bytes in memory.
    constexpr std::int64_t FrameBytes = 2 * 4; // stereo, 32-bit float
    const TrackPlan plan{"00000000000000000000000000000004", 4, 0, static_cast<int>(Frames)};
    buildProject({std::vector<TrackPlan>(5, plan), std::vector<TrackPlan>(20, plan)});
    writeMembers();
    const juce::File bundle = saveBundle("amplifying.groove");
    // The audio alone is 160000 bytes, so a size below 200000 shows that it is packed once and not
    // once per track.
    EXPECT_LT(bundle.getSize(), 200000);

    // Its own refusal, naming the side, the audio up to it and the limit:
    // 25 * 160000 bytes are 3.8 MiB, 5 * 160000 are 781.25 KiB (781.2 to one place).
    struct Case
    {
        const char* what;
        std::int64_t limit;
        int code;
        const char* values;
    };
    // The limit itself is still allowed: 25 * 160000 = 4000000 bytes pass, one byte less refuses
    // side 2. The size counts all sides so far, 5 + 20 tracks. One byte makes no difference after
    // rounding, so Size and Limit read the same.
    const Case cases[] = {
        {"all of it fits", 25 * Frames * FrameBytes, -1, ""},
        {"the first side fits, the second not", 25 * Frames * FrameBytes - 1, AudioMemoryExceeded,
         "Side:2; Size:3.8 MiB; Limit:3.8 MiB; "},
        {"not even the first side", 5 * Frames * FrameBytes - 1, AudioMemoryExceeded,
         "Side:1; Size:781.2 KiB; Limit:781.2 KiB; "},
    };
    // Puts the static limit back in its destructor, which also runs when the test is left early.
    struct LimitScope
    {
        ~LimitScope() { KV::Data::KvAudioLoadLimit::setLimitForTesting(-1); }
    } limit_scope;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KV::Data::KvAudioLoadLimit::setLimitForTesting(c.limit);
        m_files.resetForNewProject();
        const auto raised = loadSide(bundle);
        EXPECT_EQ(raised.code, c.code);
        EXPECT_EQ(raised.values, c.values);
    }
}

// A side of more tracks than a side holds is refused with its own error,
// naming the side, before any audio is read.
TEST_F(KvProjectBundleTest, ASideOfMoreTracksThanASideHoldsIsRefused)
{
    const TrackPlan plan{"00000000000000000000000000000005", 5, 0, 10};
    buildProject({{plan}, {plan}});
    auto& side = m_handler.getProjectData().getSideRef(1);
    // A copy, which stays valid however the list moves its elements while it grows.
    const KV::Data::KvTrack track = side.getTrackRefConst(0);
    // Goes up to 1000 tracks, one more than the 999 that a side may hold. With 10 frames each the
    // audio is tiny, so the memory limit does not get in first.
    while (side.getTrackCount() < 1000)
        side.getTracksRef().push_back(track);
    writeMembers();
    const juce::File bundle = saveBundle("crowded.groove");

    m_files.resetForNewProject();
    const auto raised = loadSide(bundle);
    EXPECT_EQ(raised.code, TrackLimitExceeded);
    EXPECT_EQ(raised.values, "Side:2; Count:1000; Limit:999; ");
}

TEST_F(KvProjectBundleTest, OlderDocumentIsRemovedWhenTheProjectIsWrittenAgain)
{
    m_files.resetForNewProject();
    writeMembers();
    const juce::File config = m_files.getLegacyConfigFile();
    KV::Test::writeBytes(config, "{\"old\": true}");
    // Writing the current documents has to remove config.json: a read prefers the older document
    // when both are there, so one left behind would hide everything saved since.
    writeMembers();
    EXPECT_FALSE(config.exists());
    const juce::File bundle = saveBundle("current.groove");
    EXPECT_EQ(memberNames(bundle).count("config.json"), 0u);
}

TEST_F(KvProjectBundleTest, OlderFormatIsReadThroughTheReaderIntoFreshRecords)
{
    m_files.resetForNewProject();
    writeMembers();
    const auto texts_before = documentTexts();
    KV::Test::writeBytes(m_files.getLegacyConfigFile(), "{}");

    // The reader holds this by reference, so the same reader fails on the first read and succeeds
    // on the second.
    bool fail = true;
    int calls = 0;
    m_files.setLegacyProjectReader(
        [&](const juce::File& config_file, const KvProjectFileHandler::LegacyRecords& records,
            KV::ThreadPool::KvJobControlObject&)
        {
            ++calls;
            EXPECT_EQ(config_file, m_files.getLegacyConfigFile());
            // The records are changed before the exception is thrown. That is the point of the
            // first run: what the reader has already written must not reach the live project.
            KV::Test::setStored(records.metadata.m_project_title, std::string("Old Project"));
            records.application_settings.m_recent_projects.push_back("changed");
            KV::Test::setStored(records.application_settings.m_general_settings.m_display_units,
                                KV::Data::KvDisplayUnits::Imperial);
            if (fail)
                throw std::runtime_error("half-read older document");
        });

    const auto units_before = m_handler.getApplicationSettings().m_general_settings.m_display_units.get();
    // The reader's own exception type has to come out of readProjectFile unchanged.
    runLocked(LockFlags::AccessWrite, [this] { EXPECT_THROW(m_files.readProjectFile(m_job), std::runtime_error); });
    EXPECT_EQ(documentTexts(), texts_before);
    // The application settings are compared on their own, because the reader is given those as
    // well as the project's records.
    EXPECT_EQ(m_handler.getApplicationSettings().m_general_settings.m_display_units.get(), units_before);

    // The older document wins over current members lying beside it.
    fail = false;
    runLocked(LockFlags::AccessWrite, [this] { m_files.readProjectFile(m_job); });
    // One call for each read, the failed one included; there is no second try.
    EXPECT_EQ(calls, 2);
    // After a reader that returns normally, both the project's metadata and the application
    // settings are taken over.
    EXPECT_EQ(m_handler.getProjectData().getMetadataRef().getTitle(), "Old Project");
    EXPECT_EQ(m_handler.getApplicationSettings().m_general_settings.m_display_units.get(),
              KV::Data::KvDisplayUnits::Imperial);
}
} // namespace
