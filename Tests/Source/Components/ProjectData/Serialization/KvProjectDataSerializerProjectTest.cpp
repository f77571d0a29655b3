/*
 * Checks how the sides and the metadata of a project are written to JSON and read back, using a
 * real serializer on files in a scratch folder. The tests build a known project, compare the
 * written text with stored documents, then edit those documents by text replacement to make the
 * ones a load must accept or refuse. State is compared by saving it again and comparing the text,
 * so one comparison covers whatever the document records. The sample rate and the write limit are
 * set through static calls and outlive a test object, so a test that depends on either sets it
 * itself before saving or loading.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cereal/archives/json.hpp>

#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Serialization/KvProjectDataSerializer.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Source/Components/ProjectData/KvProjectDataTestSupport.h"
#include "Source/Components/ProjectData/Serialization/KvDocumentText.h"
#include "Source/Components/ProjectData/Serialization/KvProjectDocumentsFixture.h"

namespace
{
using KV::Data::KvEffectId;
using KV::Data::KvProjectDataSerializer;
using KV::Data::KvProjectMetadata;
using KV::Test::DocumentClassVersion;
using KV::Test::metadata_document;
using KV::Test::setStored;
using KV::Test::sides_document;

using KV::Test::ProjectParsingFailed;
// A track's master file that a load refuses, named by its track and side.
constexpr int TrackMasterFileUnreadable = 157;

// Fixture for the serializer tests. The document under test goes to data.json or metadata.json,
// while the text helpers save to check.json, so taking a snapshot does not overwrite the document
// a test is about to load.
class KvProjectDataSerializerProjectTest : public KV::Test::KvProjectDataTestFixture
{
protected:
    // The limit is set through a static call and would stay on for later tests. Resetting it here
    // also covers a test that leaves early, before its own reset; -1 switches the limit off.
    ~KvProjectDataSerializerProjectTest() override { KvSafeFileWriter::setWriteLimitForTesting(-1); }

    std::string path(const char* name) const { return m_scratch.file(name).getFullPathName().toStdString(); }

    static std::string readText(const std::string& file) { return KV::Test::readDocumentText(file); }
    static void writeText(const std::string& file, const std::string& text) { KV::Test::writeDocumentText(file, text); }
    // Fails the test when the text to replace is absent, so the edits in the tables below must
    // match the stored documents exactly, including line breaks and indentation.
    static std::string replaced(const std::string& text, const std::string& from, const std::string& to)
    {
        return KV::Test::replacedOnce(text, from, to);
    }

    // The project of the sides document: side A with track "Intro" (samples
    // 0..299 of master1), side B with track "Outro" (samples 200..299 of the
    // same file); side B and its track share the records of side A and of
    // the first track.
    KV::Data::KvProjectData& buildDocumentProject()
    {
        // The reset comes first because tables call this once per row: it drops the sides a
        // previous row may have left and gives back a single side, which becomes side A.
        auto& project = m_handler.getProjectData();
        project.reset();
        auto& side_a = project.getSideRef(0);
        // The arguments are length, title, master file and start sample. The reference returned is
        // needed so that the effects are filled in the track held by the side.
        auto& intro = side_a.addTrack(makeTrack(300, "Intro", "master1", 0));
        KV::Test::fillEffects(side_a.getEffectsContainerRef(), 'a');
        KV::Test::fillEffects(intro.getEffectsContainerRef(), 'b');
        setStored(side_a.getMetadataRef().m_audio_sample_count, 300);
        setStored(side_a.getMetadataRef().m_used_capacity, 12.5);

        // The sides are held in a vector, so adding one may move the others. From here on side_a
        // and intro must not be used; the first side and its track are fetched again through the
        // project.
        auto& side_b = project.addSide();
        // Samples 200 to 299 are the last 100 of the 300 in master1, so a start one sample later
        // already reaches past the end of the file. The quotes in the title make the writer escape
        // them and let the messages show them unescaped.
        auto outro_track = makeTrack(100, "Outro \"live\"", "master1", 200);
        // Handing over the first track's container makes both tracks refer to the same effect
        // records. Filling the second track separately would give records with equal values but no
        // sharing, and the document would then have no references between tracks to check.
        outro_track.setEffectsContainer(project.getSideRef(0).getTrackRef(0).getEffectsContainerRefConst());
        side_b.addTrack(outro_track);
        side_b.setEffectsContainer(project.getSideRef(0).getEffectsContainerRefConst());
        setStored(side_b.getMetadataRef().m_audio_sample_count, 100);
        setStored(side_b.getMetadataRef().m_used_capacity, 0.0);
        return project;
    }

    void fillMetadata(KvProjectMetadata& metadata)
    {
        // The values must agree with the stored metadata document letter for letter, as must the
        // replacements in the tables that look for them. The line break in the comments has to be
        // escaped in JSON, so it checks that path as well.
        setStored(metadata.m_project_id, KV::Util::KvUuid(juce::String("0123456789abcdef0123456789abcdef")));
        setStored(metadata.m_project_title, std::string("Night Sessions"));
        setStored(metadata.m_project_number, std::string("KV-0042"));
        setStored(metadata.m_project_artist, std::string("The Grooves"));
        setStored(metadata.m_project_client, std::string("Label & Co"));
        setStored(metadata.m_project_comments, std::string("Line one\nline two"));
        setStored(metadata.m_project_preset_title, std::string("Seven inch"));
        setStored(metadata.m_project_preset_id, KV::Util::KvUuid(juce::String("fedcba9876543210fedcba9876543210")));
    }

    // Saves the sides and returns the written text, which serves as a snapshot to compare before
    // and after a load. The file is overwritten by each call, so the text is read back at once and
    // returned by value.
    std::string sidesText(std::vector<KV::Data::KvSide>& sides)
    {
        const std::string file = path("check.json");
        KvProjectDataSerializer(file, DocumentClassVersion).saveSides(sides);
        return readText(file);
    }

    // The same snapshot for metadata. The text also carries a sample rate, so two snapshots are
    // comparable only when the rate in force is the same for both.
    std::string metadataText(KvProjectMetadata& metadata)
    {
        const std::string file = path("check.json");
        KvProjectDataSerializer(file, DocumentClassVersion).saveMetadata(metadata);
        return readText(file);
    }
};

TEST_F(KvProjectDataSerializerProjectTest, SidesDocumentIsWrittenByteForByteAndReadBack)
{
    auto& project = buildDocumentProject();
    const std::string file = path("data.json");
    KvProjectDataSerializer(file, DocumentClassVersion).saveSides(project.getSidesRef());
    EXPECT_EQ(readText(file), sides_document);

    // Read into a project that holds one default side.
    project.reset();
    KvProjectDataSerializer(file, DocumentClassVersion).loadSides(project.getSidesRef());

    ASSERT_EQ(project.getNumSides(), 2);
    // Saving what was loaded must give the same text again. This finds a member that is written
    // but not read, which a check of a few chosen values could miss.
    EXPECT_EQ(sidesText(project.getSidesRef()), sides_document);

    // The record the two tracks shared is one record again.
    const auto& intro = project.getSideRef(0).getTrackRef(0);
    const auto& outro = project.getSideRef(1).getTrackRef(0);
    for (const auto kind : KV::Data::KvAudioEffectsContainer::m_user_kinds)
        EXPECT_EQ(intro.getEffectsContainerRefConst().getEffectBase(kind),
                  outro.getEffectsContainerRefConst().getEffectBase(kind));
    // The track and the side were filled separately, so their records must stay apart. Without
    // this check, a load that joined all Gain records into one would pass the comparisons around
    // it.
    EXPECT_NE(intro.getEffectsContainerRefConst().getEffectBase(KvEffectId::Gain),
              project.getSideRef(0).getEffectsContainerRefConst().getEffectBase(KvEffectId::Gain));
    EXPECT_EQ(project.getSideRef(1).getEffectsContainerRefConst().getEffectBase(KvEffectId::Elliptic),
              project.getSideRef(0).getEffectsContainerRefConst().getEffectBase(KvEffectId::Elliptic));

    // Each track's audio was read from its stretch of the master file.
    const auto& audio = outro.getAudioBufferRefConst();
    // The length is asserted, not just expected, because the reads below would run past a shorter
    // buffer. Index 0 of the track must equal sample 200 of the master file, index 57 sample 257
    // and index 99 sample 299, so both ends of the stretch and a point within it are checked on
    // both channels.
    ASSERT_EQ(audio.getNumSamples(), 100);
    for (int channel = 0; channel < 2; ++channel)
        for (const int i : {0, 57, 99})
            EXPECT_EQ(audio.getSample(channel, i), generatedSample(0, channel, 200 + i)) << channel << "/" << i;
}

TEST_F(KvProjectDataSerializerProjectTest, MetadataDocumentIsWrittenByteForByteAndReadBack)
{
    // The rate is not passed to the save, yet the expected text holds 48000.0, so it has to be in
    // force before the document is written.
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(48000.0));
    auto& metadata = m_handler.getProjectData().getMetadataRef();
    fillMetadata(metadata);
    const std::string file = path("metadata.json");
    KvProjectDataSerializer(file, DocumentClassVersion).saveMetadata(metadata);
    EXPECT_EQ(readText(file), metadata_document);

    // A rate other than the document's is set before loading. The returned 48000.0 can then only
    // come from the document, and a load that changed the current rate would show in the next
    // check.
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(44100.0));
    KvProjectMetadata read;
    EXPECT_EQ(KvProjectDataSerializer(file, DocumentClassVersion).loadMetadata(read), 48000.0);
    // The load that reads the document sets the rate once the whole project has loaded.
    EXPECT_EQ(KV::Audio::KvSampleRateHandler::getSampleRate(), 44100.0);
    // The rate goes back to 48000.0 before the second save, since the expected text carries that
    // value and the load left 44100.0 in force.
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(48000.0));
    EXPECT_EQ(metadataText(read), metadata_document);
}

// Texts are read as bytes: a document may hold bytes that are not UTF-8
// (an overlong form, lead bytes without their continuation, bytes no UTF-8
// has). They read as Latin-1, one character per byte, without reading past
// the text; an id keeps its hexadecimal digits.
TEST_F(KvProjectDataSerializerProjectTest, TextsThatAreNotUtf8ReadAsOneCharacterPerByte)
{
    struct Case
    {
        const char* description;
        std::string title;
        juce::String expected;
    };
    // Some literals are split, as in "\x9f" "e", because a hexadecimal escape takes in every
    // hexadecimal digit that follows; joined, the letter e would become part of the escape. The
    // first row is valid UTF-8 and reads as such, so its two-byte sequences give one character
    // each, while in the others each byte gives one.
    const Case cases[] = {
        {"UTF-8", "Gr\xc3\xbc\xc3\x9f" "e", juce::String(L"Gr\u00fc\u00dfe")},
        {"Latin-1", "Caf\xe9", juce::String(L"Caf\u00e9")},
        {"leads without continuation", "\xc1\xc1\xc1", juce::String(L"\u00c1\u00c1\u00c1")},
        {"no UTF-8 byte", "x\xf8\x88\xff", juce::String(L"x\u00f8\u0088\u00ff")},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.description);
        std::string document = replaced(metadata_document, "Night Sessions", row.title);
        // Five bytes that are no hexadecimal digits are put after the first 8 digits of the id.
        // The remaining 24 follow them, so skipping the five bytes gives back the full 32 digits.
        // The literal is split after \xff for the same reason as above, as the next character is a
        // digit.
        document = replaced(document, "0123456789abcdef0123456789abcdef",
                            "01234567\xc1\xc1\xc0\x80\xff" "89abcdef0123456789abcdef");
        const std::string file = path("metadata.json");
        writeText(file, document);
        KvProjectMetadata metadata;
        KvProjectDataSerializer(file, DocumentClassVersion).loadMetadata(metadata);
        EXPECT_EQ(metadata.getTitle(), row.expected);
        EXPECT_EQ(metadata.m_project_id.get().toString(), "0123456789abcdef0123456789abcdef");
    }
}

// One row of a table of documents that must not load. The last two members have defaults, so a row
// that gives no message has only its error code, and for a parsing error the file name and the
// presence of some reason, checked.
struct RefusedCase
{
    const char* description;
    std::string document;
    int error_code;
    // The parsing error's reason, where given ("@" stands for the line of
    // `at`); for a master file refused, the record's values.
    std::string message = {};
    std::string at = {};
};

// The reasons, written out here.
const std::string WrongTypeReason = "A member holds a value of the wrong type, or a number beyond what the member holds.";
// The @ is a placeholder that expectRefused fills in. The line depends on the layout of the stored
// document, so it is counted from the row's text and not written here as a number.
const std::string NotFiniteReason = "A number is not finite or beyond the range of a double (line @).";

// A refusal is the error record of the code, never an exception of the
// archive; a refused document is named by its full path.
void expectRefused(const KV::Test::KvLoadOutcome& outcome, const RefusedCase& row, const std::string& file)
{
    EXPECT_TRUE(outcome.archive_error.empty()) << outcome.archive_error;
    EXPECT_EQ(outcome.raised.code, row.error_code);
    // A master file refused is told by its track and side, and why.
    if (row.error_code == TrackMasterFileUnreadable)
        EXPECT_EQ(outcome.raised.values, row.message);
    // The checks below concern parsing errors only. For an unreadable master file the record's
    // values were compared above, and its file name is not checked here.
    if (row.error_code != ProjectParsingFailed)
        return;
    EXPECT_EQ(outcome.raised.filename, file);
    EXPECT_FALSE(outcome.raised.additional_text.empty());
    std::string message = row.message;
    if (const auto at = message.find('@'); at != std::string::npos)
        message.replace(at, 1, std::to_string(KV::Test::lineOf(row.document, row.at)));
    if (!message.empty())
    {
        EXPECT_EQ(outcome.raised.additional_text, message);
    }
}

TEST_F(KvProjectDataSerializerProjectTest, RefusedSidesDocumentsLeaveTheProjectAsItWas)
{
    // Taking the start sample into the searched text ties the replacement to the first track,
    // since both tracks name master1. The line break and the spaces are those of the stored
    // document.
    const std::string master_a = "\"MasterFile\": \"master1\",\n                    \"StartSample\": 0";
    // The rows sit close to their limits. A count of 2147483600 fits 32 bits, but with a start of
    // 200 the track ends at 2147483800, past 2147483647. A start of 201 with 100 samples needs 301
    // of the 300 there are. 4294967296 still fits 64 bits and is reported with its place, while
    // 18446744073709551616 does not and gets the wrong-type reason. The zero byte row gives its
    // length of 8, because the string would otherwise end at the zero.
    const std::vector<RefusedCase> cases = {
        {"empty side list", "{\n    \"sides\": []\n}", ProjectParsingFailed},
        {"more sides than a project holds", replaced(sides_document, "\"sides\": [", "\"sides\": [{}, {}, {},"),
         ProjectParsingFailed},
        {"master file outside the working directory",
         replaced(sides_document, master_a, "\"MasterFile\": \"../master1\",\n\"StartSample\": 0"),
         ProjectParsingFailed},
        {"absolute master file",
         replaced(sides_document, master_a, "\"MasterFile\": \"/etc/hosts\",\n\"StartSample\": 0"),
         ProjectParsingFailed},
        {"negative start", replaced(sides_document, "\"StartSample\": 200", "\"StartSample\": -1"),
         ProjectParsingFailed},
        {"empty track", replaced(sides_document, "\"SampleCount\": 300", "\"SampleCount\": 0"), ProjectParsingFailed},
        {"range beyond 32 bits", replaced(sides_document, "\"SampleCount\": 100", "\"SampleCount\": 2147483600"),
         ProjectParsingFailed},
        {"master file missing",
         replaced(sides_document, "\"MasterFile\": \"master1\",\n                    \"StartSample\": 200",
                  "\"MasterFile\": \"gone\",\n\"StartSample\": 200"),
         TrackMasterFileUnreadable, "Track:Outro \"live\"; Side:B; Reason:it is missing; "},
        {"master file too short", replaced(sides_document, "\"StartSample\": 200", "\"StartSample\": 201"),
         TrackMasterFileUnreadable, "Track:Outro \"live\"; Side:B; Reason:it holds 300 samples, and the track needs 301; "},
        {"integer too large", replaced(sides_document, "\"SampleCount\": 100", "\"SampleCount\": 4294967296"),
         ProjectParsingFailed,
         "Side B, track 1 \"Outro \"live\"\": the sample count is 4294967296; it may be 1 to 2147483647 samples."},
        {"integer beyond 64 bits", replaced(sides_document, "\"SampleCount\": 100", "\"SampleCount\": 18446744073709551616"),
         ProjectParsingFailed, WrongTypeReason},
        {"missing member", replaced(sides_document, "\"TrackTitle\": \"Intro\",", ""), ProjectParsingFailed,
         "JSON Parsing failed - provided NVP (TrackTitle) not found"},
        {"first side without class version",
         replaced(sides_document, "\"cereal_class_version\": 200,\n            \"metadata\"", "\"metadata\""),
         ProjectParsingFailed},
        {"tracks not an array", replaced(sides_document, "\"tracks\": [", "\"tracks\": {\"x\": ["),
         ProjectParsingFailed},
        {"unknown effect type", replaced(sides_document, "KV::Data::KvAudioEffectGain", "KV::Data::KvAudioEffectNone"),
         ProjectParsingFailed},
        {"effect that cannot be made",
         replaced(sides_document, "\"polymorphic_id\": 1,", "\"polymorphic_id\": 1073741825,"),
         ProjectParsingFailed},
        {"unknown effect object", replaced(sides_document, "\"id\": 7", "\"id\": 99"), ProjectParsingFailed},
        {"nested a million levels deep", "{\"sides\":" + std::string(1000000, '['), ProjectParsingFailed},
        {"not a number", replaced(sides_document, "\"AudioGain\": -1.5", "\"AudioGain\": NaN"), ProjectParsingFailed,
         NotFiniteReason, "\"AudioGain\": NaN"},
        {"infinity", replaced(sides_document, "\"UsedCapacity\": 12.5", "\"UsedCapacity\": -Infinity"),
         ProjectParsingFailed, NotFiniteReason, "\"UsedCapacity\": -Infinity"},
        {"beyond a double", replaced(sides_document, "\"AudioGain\": -1.5", "\"AudioGain\": 1e400"),
         ProjectParsingFailed, NotFiniteReason, "\"AudioGain\": 1e400"},
        {"a million digits", replaced(sides_document, "\"AudioGain\": -1.5", "\"AudioGain\": 1" + std::string(1000000, '0')),
         ProjectParsingFailed, NotFiniteReason, "\"AudioGain\": 1000"},
        {"cut short", sides_document.substr(0, sides_document.size() / 2), ProjectParsingFailed},
        {"zero byte", replaced(sides_document, "\"Intro\"", std::string("\"In\0tro\"", 8)), ProjectParsingFailed},
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.description);
        // The project is built anew for each row, so a row whose load did change something cannot
        // spoil the rows after it.
        auto& project = buildDocumentProject();
        // The snapshot is taken before the load and compared after it. A load that replaced the
        // first side and only then met the bad track in the second would be found by this.
        const std::string before = sidesText(project.getSidesRef());
        const std::string file = path("data.json");
        writeText(file, row.document);

        expectRefused(
            KV::Test::runLoad([&] { KvProjectDataSerializer(file, DocumentClassVersion).loadSides(project.getSidesRef()); }),
            row, file);
        EXPECT_EQ(sidesText(project.getSidesRef()), before);
        // The document names a track's master file and range but not its samples, so equal text
        // does not show that the audio is still there. The buffer's length is checked separately
        // for that.
        EXPECT_EQ(project.getSideRef(0).getTrackRef(0).getAudioBufferRefConst().getNumSamples(), 300);
    }
}

// What the user is shown for a refused document: a value out of range is
// told with its place (side and track as the user knows them), the value and
// what is allowed; only text that is no JSON is told as such.
TEST_F(KvProjectDataSerializerProjectTest, ARefusedDocumentTellsThePlaceTheValueAndWhatIsAllowed)
{
    // One row pairs a document with the exact text shown to the user. The flag selects both the
    // file name and the load method, as the two kinds of document are read by different calls.
    struct ShownCase
    {
        const char* description;
        bool metadata;
        std::string document;
        // The public text after "The file <path> ", or the whole text for no JSON.
        std::string shown;
    };
    const std::string outro = "Side B, track 1 \"Outro \"live\"\": ";
    const std::string refused = "cannot be read. ";
    const std::string unchanged = " Nothing was changed.";
    // The largest start is 2147483646, one below the largest count, because a track has at least
    // one sample. Start and count can each be allowed and still fail together: 2147483600 plus 100
    // ends at 2147483700. The row without a label shows that the side is then named by its number,
    // "Side 2". Three empty sides put before the two existing ones make the 5 that the message
    // counts.
    const std::vector<ShownCase> cases = {
        {"sample count past what a side holds", false,
         replaced(sides_document, "\"SampleCount\": 100", "\"SampleCount\": 2147483648"),
         refused + outro + "the sample count is 2147483648; it may be 1 to 2147483647 samples." + unchanged},
        {"no samples", false, replaced(sides_document, "\"SampleCount\": 300", "\"SampleCount\": 0"),
         refused + "Side A, track 1 \"Intro\": the sample count is 0; it may be 1 to 2147483647 samples." + unchanged},
        {"start before the audio", false, replaced(sides_document, "\"StartSample\": 200", "\"StartSample\": -1"),
         refused + outro + "the start sample is -1; it may be 0 to 2147483646 samples." + unchanged},
        {"track ending past what a side holds", false,
         replaced(sides_document, "\"StartSample\": 200", "\"StartSample\": 2147483600"),
         refused + outro +
             "the track starts at sample 2147483600 and takes 100 samples, so it ends at sample 2147483700; a side "
             "holds at most 2147483647 samples." +
             unchanged},
        {"side without a label", false,
         replaced(replaced(sides_document, "\"SideLabel\": \"B\"", "\"SideLabel\": \"\""), "\"SampleCount\": 100",
                  "\"SampleCount\": -7"),
         refused + "Side 2, track 1 \"Outro \"live\"\": the sample count is -7; it may be 1 to 2147483647 samples." +
             unchanged},
        {"audio outside the project's folder", false,
         replaced(sides_document, "\"MasterFile\": \"master1\",\n                    \"StartSample\": 0",
                  "\"MasterFile\": \"../master1\",\n\"StartSample\": 0"),
         refused + "Side A, track 1 \"Intro\": the name of its audio in the project, \"../master1\", is not a plain "
                   "file name of the project's folder." +
             unchanged},
        {"more sides than a project has", false, replaced(sides_document, "\"sides\": [", "\"sides\": [{}, {}, {},"),
         refused + "The project has 5 sides; a project has 1 to 4 sides." + unchanged},
        {"sample rate not offered", true, replaced(metadata_document, "48000.0", "12345.0"),
         refused + "The project's sample rate is 12345 Hz; Kelvane works at 44100, 48000, 88200, 96000 or 192000 "
                   "Hz." +
             unchanged},
        {"member of the wrong type", true, replaced(metadata_document, "48000.0", "\"fast\""),
         refused + WrongTypeReason + unchanged},
        {"cut short", false, sides_document.substr(0, sides_document.size() / 2),
         "Parsing of project file failed. Not a valid JSON file: "},
        {"not JSON at all", true, "metadata: none", "Parsing of project file failed. Not a valid JSON file: "},
        {"empty", true, "", "Parsing of project file failed. Not a valid JSON file: "},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.description);
        auto& project = buildDocumentProject();
        const std::string file = path(row.metadata ? "metadata.json" : "data.json");
        writeText(file, row.document);
        const auto outcome = KV::Test::runLoad(
            [&]
            {
                KvProjectDataSerializer serializer(file, DocumentClassVersion);
                if (row.metadata)
                    serializer.loadMetadata(project.getMetadataRef());
                else
                    serializer.loadSides(project.getSidesRef());
            });
        EXPECT_EQ(outcome.raised.code, ProjectParsingFailed);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. It decides where the path belongs: at the end of the text for something that is no
        // JSON, and in the middle of the sentence for the rest.
        const bool no_json = row.shown.rfind("Parsing", 0) == 0;
        EXPECT_EQ(outcome.raised.public_text, no_json ? row.shown + file : "The file " + file + " " + row.shown);
    }
}

TEST_F(KvProjectDataSerializerProjectTest, SidesDocumentsThatLoad)
{
    struct LoadingCase
    {
        const char* description;
        std::string document;
        std::string saved_as;
    };
    // Both rows must save as the unedited document. Members are found by name, so their order does
    // not matter, and the unknown "Later" is passed over and not written again. The version 999 is
    // accepted on reading, but the save writes the 200 given to the serializer.
    const std::vector<LoadingCase> cases = {
        {"members reordered and extra ones",
         replaced(sides_document, "\"TrackTitle\": \"Intro\",\n                    \"MasterFile\": \"master1\",",
                  "\"MasterFile\": \"master1\", \"Later\": [1, 2], \"TrackTitle\": \"Intro\","),
         sides_document},
        {"other class version",
         replaced(sides_document, "\"cereal_class_version\": 200", "\"cereal_class_version\": 999"), sides_document},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.description);
        auto& project = buildDocumentProject();
        const std::string file = path("data.json");
        writeText(file, row.document);
        KvProjectDataSerializer(file, DocumentClassVersion).loadSides(project.getSidesRef());
        EXPECT_EQ(sidesText(project.getSidesRef()), row.saved_as);
    }
    // An empty effect entry leaves the fresh side's record in place; an
    // emptied container is written with empty entries.
    auto& project = buildDocumentProject();
    const std::string file = path("data.json");
    // The replaced entry holds only a reference to record 1 and no data of its own, so it is the
    // Gain of side B, which shares the record of side A. A polymorphic id of 0 is how cereal
    // writes a null pointer.
    writeText(
        file,
        replaced(sides_document,
                 "\"Gain\": {\n                    \"polymorphic_id\": 1,\n                    "
                 "\"ptr_wrapper\": {\n                        \"id\": 1\n                    }\n                }",
                 "\"Gain\": {\"polymorphic_id\": 0}"));
    KvProjectDataSerializer(file, DocumentClassVersion).loadSides(project.getSidesRef());
    const auto side_b_gain = project.getSideRef(1).getEffectsContainerRefConst().getEffectBase(KvEffectId::Gain);
    // The assertion comes first because a null pointer would also differ from side A's record and
    // pass the next check. Together they show that side B has a record and that it is not the
    // shared one.
    ASSERT_NE(side_b_gain, nullptr);
    EXPECT_NE(side_b_gain, project.getSideRef(0).getEffectsContainerRefConst().getEffectBase(KvEffectId::Gain));

    project.getSideRef(1).getEffectsContainerRef().clear();
    // There is no comma after the closing brace, so this matches only where Elliptic is the last
    // entry of its container.
    const std::string empty_entry = "\"Elliptic\": {\n                    \"polymorphic_id\": 0\n                }\n";
    EXPECT_NE(sidesText(project.getSidesRef()).find(empty_entry), std::string::npos);
}

TEST_F(KvProjectDataSerializerProjectTest, RefusedMetadataDocumentsLeaveMetadataAndRateAsTheyWere)
{
    // Two rows test the end of the text. After the zero byte comes a stray brace, so a reader that
    // stopped at the zero would wrongly accept the document. The spaces added in the other, 16
    // times 1048576 of them, are harmless in JSON, so that row can be refused only for its size.
    const std::vector<RefusedCase> cases = {
        {"unsupported sample rate", replaced(metadata_document, "48000.0", "12345.0"), ProjectParsingFailed},
        {"not a number as rate", replaced(metadata_document, "48000.0", "\"fast\""), ProjectParsingFailed,
         WrongTypeReason},
        {"missing member", replaced(metadata_document, "\"ProjectArtist\": \"The Grooves\",", ""), ProjectParsingFailed,
         "JSON Parsing failed - provided NVP (ProjectArtist) not found"},
        {"missing class version", replaced(metadata_document, "\"cereal_class_version\": 200,", ""),
         ProjectParsingFailed},
        {"nested a million levels deep", "{\"metadata\":" + std::string(1000000, '['), ProjectParsingFailed},
        {"zero byte after the document", metadata_document + std::string(1, '\0') + "{", ProjectParsingFailed},
        {"larger than a document", metadata_document + std::string(16 << 20, ' '), ProjectParsingFailed},
        {"infinite rate", replaced(metadata_document, "48000.0", "Infinity"), ProjectParsingFailed, NotFiniteReason,
         "Infinity"},
        {"not a JSON object", "[1, 2]", ProjectParsingFailed, "The document is not a JSON object."},
    };
    // The stored document says 48000.0, so with 44100.0 in force any load that set the rate before
    // refusing the document would be noticed.
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(44100.0));
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.description);
        KvProjectMetadata metadata;
        const std::string before = metadataText(metadata);
        const std::string file = path("metadata.json");
        writeText(file, row.document);

        expectRefused(KV::Test::runLoad([&] { KvProjectDataSerializer(file, DocumentClassVersion).loadMetadata(metadata); }),
                      row, file);
        EXPECT_EQ(metadataText(metadata), before);
        EXPECT_EQ(KV::Audio::KvSampleRateHandler::getSampleRate(), 44100.0);
    }

    // No rate ("SampleRate": -1.0) loads and keeps the current rate.
    KvProjectMetadata metadata;
    const std::string file = path("metadata.json");
    // The value -1.0 is returned as it stands, so the caller can tell a document without a rate
    // from one with a rate. The title is checked to show that the rest of the metadata was still
    // read.
    writeText(file, replaced(metadata_document, "48000.0", "-1.0"));
    EXPECT_EQ(KvProjectDataSerializer(file, DocumentClassVersion).loadMetadata(metadata), -1.0);
    EXPECT_EQ(metadata.m_project_title.get(), "Night Sessions");
    EXPECT_EQ(KV::Audio::KvSampleRateHandler::getSampleRate(), 44100.0);
}

TEST_F(KvProjectDataSerializerProjectTest, WriteFailingHalfWayKeepsTheOldDocumentAndIsReported)
{
    auto& project = buildDocumentProject();
    const std::string file = path("data.json");
    KvProjectDataSerializer(file, DocumentClassVersion).saveSides(project.getSidesRef());

    // The project is emptied so that the second save has different content from the first. If both
    // were equal, the final comparison could not tell a kept document from a rewritten one.
    project.reset();
    // The limit is set only after the first save, which has to succeed to leave an old document
    // behind. It is switched off again right after the failing save, before the results are
    // checked.
    KvSafeFileWriter::setWriteLimitForTesting(1000);
    const auto raised =
        KV::Test::captureError([&] { KvProjectDataSerializer(file, DocumentClassVersion).saveSides(project.getSidesRef()); });
    KvSafeFileWriter::setWriteLimitForTesting(-1);

    EXPECT_EQ(raised.code, KV::Test::FileWriteError);
    EXPECT_EQ(raised.filename, file);
    // The whole old text must still be there, neither cut short nor mixed with the start of the
    // new one.
    EXPECT_EQ(readText(file), sides_document);
}
} // namespace
