/*
 * Tests the conversion between cue metadata and markers in both directions, first on key and value
 * pairs in memory and then through real WAV files. Import cases feed cues, labels and regions to
 * getMarkers and compare the result as one line of text, so a table row can hold input and outcome
 * together. Export cases build metadata from tracks and issues and check its keys. The file tests
 * write such metadata and read it back, or assemble WAV bytes by hand with wrong sizes and counts
 * and send them through reader, metadata and markers in the order an import uses.
 */
#include "Components/FileHandlers/KvAudioFileReader.h"
#include "Components/FileHandlers/KvAudioFileWriter.h"
#include "Components/FileHandlers/KvBWFMetadataHandler.h"
#include "Source/Components/FileHandlers/KvFileHandlersTestSupport.h"
#include "Support/KvFailedChecks.h"
#include "Source/Components/TextTranslationHandler/KvScopedTranslationService.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <initializer_list>
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <utility>

using KV::Data::KvAnalysisParameter;
using KV::Data::KvIssueLevel;
using Marker = KvBWFMetadataHandler::Marker;
using IssueMarker = KvBWFMetadataHandler::IssueMarker;

namespace
{
// Sets the pairs as given and adds no counts, so a case can leave out or misstate any key. Values
// are read as UTF-8.
juce::StringPairArray makeMetadata(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    juce::StringPairArray metadata;
    for (const auto& [key, value] : entries)
        metadata.set(key, juce::String::fromUTF8(value));
    return metadata;
}

// Cue points (identifier, offset) with labels (identifier, text) as the
// framework's WAV reader reports them.
juce::StringPairArray makeCues(std::initializer_list<std::pair<int, int>> cues,
                               std::initializer_list<std::pair<int, const char*>> labels = {},
                               std::initializer_list<std::pair<int, int>> regions = {})
{
    // NumCuePoints is written even when it is 0, but the label and region counts only when there
    // are entries, so a case without labels also covers the missing key. The index goes up in the
    // second set of each pair, which keeps both keys on the same number.
    juce::StringPairArray metadata;
    int i = 0;
    for (const auto& [identifier, offset] : cues)
    {
        metadata.set("Cue" + juce::String(i) + "Identifier", juce::String(identifier));
        metadata.set("Cue" + juce::String(i++) + "Offset", juce::String(offset));
    }
    metadata.set("NumCuePoints", juce::String(i));
    i = 0;
    for (const auto& [identifier, text] : labels)
    {
        metadata.set("CueLabel" + juce::String(i) + "Identifier", juce::String(identifier));
        metadata.set("CueLabel" + juce::String(i++) + "Text", juce::String::fromUTF8(text));
    }
    if (i > 0)
        metadata.set("NumCueLabels", juce::String(i));
    i = 0;
    for (const auto& [identifier, length] : regions)
    {
        metadata.set("CueRegion" + juce::String(i) + "Identifier", juce::String(identifier));
        metadata.set("CueRegion" + juce::String(i++) + "SampleLength", juce::String(length));
    }
    if (i > 0)
        metadata.set("NumCueRegions", juce::String(i));
    return metadata;
}

// Every key and value, sorted, so two sets compare whatever their order.
juce::StringArray sortedEntries(const juce::StringPairArray& metadata)
{
    // The sort respects case, so two sets are equal only if their keys are also spelled alike.
    juce::StringArray entries;
    for (int i = 0; i < metadata.size(); ++i)
        entries.add(metadata.getAllKeys()[i] + "=" + metadata.getAllValues()[i]);
    entries.sort(false);
    return entries;
}

// Gives each marker as [title start length], for example [A 0 1000]; no markers give an empty
// string.
std::string describe(const std::vector<Marker>& markers)
{
    std::string text;
    for (const auto& m : markers)
        text.append("[").append(m.title.toStdString()).append(" ").append(std::to_string(m.startSample))
            .append(" ").append(std::to_string(m.sampleCount)).append("]");
    return text;
}

// The untitled first marker takes its title from the text tables.
class KvBWFMetadataHandlerTest : public ::testing::Test
{
protected:
    // Lives as long as one test, so a test that releases the texts does not affect the next one.
    KV::Test::KvScopedTranslationService m_texts;
};

TEST_F(KvBWFMetadataHandlerTest, MarkersFromCuePoints)
{
    // Regions and duplicates: a region longer than 0 takes its cue out of the tracks, so the cue
    // before it runs on to the end. If the only cue has such a region, the result is empty and no
    // untitled marker fills in. Where identifiers 5 and 2 share frame 300, one marker remains with
    // the label of 2. An unlabelled cue keeps an empty title; the default title is only for the
    // marker added in front.
    struct Case
    {
        const char* name;
        juce::StringPairArray metadata;
        int sample_count;
        const char* expected;
    };
    // A marker lasts until the next start and the last one until the end: starts 0, 1000 and 2000
    // in 3000 frames give three times 1000. A first cue at 500 gets an untitled marker from 0 to
    // 500 in front. In 10000 frames a start at 9900 leaves 100 frames and is dropped, while 9899
    // leaves 101 and stays.
    const Case cases[] = {
        {"no cue count", juce::StringPairArray(), 3000, ""},
        {"zero cues", makeMetadata({{"NumCuePoints", "0"}}), 3000, ""},
        {"three labelled cues", makeCues({{1, 0}, {2, 1000}, {3, 2000}}, {{1, "A"}, {2, "B"}, {3, "C"}}), 3000,
         "[A 0 1000][B 1000 1000][C 2000 1000]"},
        {"cues given out of order", makeCues({{3, 2000}, {1, 0}, {2, 1000}}, {{2, "B"}, {3, "C"}, {1, "A"}}), 3000,
         "[A 0 1000][B 1000 1000][C 2000 1000]"},
        {"one cue after the start", makeCues({{1, 500}}, {{1, "Song"}}), 10000, "[<No Title> 0 500][Song 500 9500]"},
        {"last 100 frames are no start", makeCues({{1, 0}, {2, 9900}}, {{1, "A"}, {2, "B"}}), 10000, "[A 0 10000]"},
        {"101 frames before the end", makeCues({{1, 0}, {2, 9899}}, {{1, "A"}, {2, "B"}}), 10000, "[A 0 9899][B 9899 101]"},
        {"region of one frame drops the cue", makeCues({{1, 0}, {2, 500}}, {{1, "A"}, {2, "B"}}, {{2, 1}}), 1000,
         "[A 0 1000]"},
        {"regions of 0 and -1 keep the cue", makeCues({{1, 0}, {2, 500}}, {{1, "A"}, {2, "B"}}, {{1, 0}, {2, -1}}),
         1000, "[A 0 500][B 500 500]"},
        {"same identifier twice: the first counts", makeCues({{1, 0}, {2, 300}, {2, 600}}, {{1, "A"}, {2, "B"}}), 1000,
         "[A 0 300][B 300 700]"},
        {"same frame twice: one track", makeCues({{1, 0}, {5, 300}, {2, 300}}, {{1, "A"}, {2, "two"}, {5, "five"}}),
         1000, "[A 0 300][two 300 700]"},
        {"later label replaces an earlier one", makeCues({{1, 0}}, {{1, "old"}, {1, "new"}, {9, "no cue"}}), 1000,
         "[new 0 1000]"},
        {"negative identifier and missing offset ignored",
         makeMetadata({{"NumCuePoints", "3"}, {"Cue0Identifier", "-4"}, {"Cue0Offset", "10"}, {"Cue1Identifier", "2"},
                       {"Cue2Identifier", "3"}, {"Cue2Offset", "20"}}),
         1000, "[<No Title> 0 20][ 20 980]"},
        {"keys of any case", makeMetadata({{"numcuepoints", "1"}, {"CUE0IDENTIFIER", "1"}, {"cue0offset", "0"},
                                           {"NUMCUELABELS", "1"}, {"cuelabel0identifier", "1"}, {"CueLabel0TEXT", "x"}}),
         500, "[x 0 500]"},
        {"all dropped", makeCues({{1, 0}}, {{1, "A"}}, {{1, 10}}), 1000, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(KvBWFMetadataHandler::getMarkers(c.metadata, c.sample_count)), c.expected);
    }
}

TEST_F(KvBWFMetadataHandlerTest, MarkersBecomeTracksOfTheMasterFile)
{
    const auto tracks = KvBWFMetadataHandler::getTrackMarkers(makeCues({{1, 500}}, {{1, "Song"}}), "0123abcd", 10000);
    // Stops the test here on a wrong count, because the loop below reads two tracks by index.
    ASSERT_EQ(tracks.size(), 2);
    const struct
    {
        const char* title;
        int start;
        int count;
    } expected[] = {{"<No Title>", 0, 500}, {"Song", 500, 9500}};
    for (int i = 0; i < 2; ++i)
    {
        const auto& track = tracks.getReference(i);
        EXPECT_EQ(track.getTrackTitle(), expected[i].title);
        EXPECT_EQ(track.getMasterFileName(), "0123abcd");
        EXPECT_EQ(track.getStartSample(), expected[i].start);
        EXPECT_EQ(track.getSampleCount(), expected[i].count);
    }
    EXPECT_TRUE(KvBWFMetadataHandler::getTrackMarkers(juce::StringPairArray(), "x", 100).isEmpty());

    // Without text tables the untitled marker shows the text's key.
    m_texts.release();
    // The cue at 500 makes sure that an untitled marker comes first. This check stands last
    // because the ones above need the text tables.
    EXPECT_EQ(KvBWFMetadataHandler::getMarkers(makeCues({{1, 500}}), 10000).front().title,
              "TextIdMainMarkerHandlingDefault");
}

TEST_F(KvBWFMetadataHandlerTest, LogicTempoMarkersAreDroppedOnlyForLogic)
{
    // Without an originator, tempo markers are ordinary tracks, so all three cues count.
    auto metadata = makeCues({{1, 0}, {2, 100}, {3, 200}}, {{1, "A"}, {2, "Tempo: 120"}, {3, "tempo: lower case"}});
    EXPECT_EQ(describe(KvBWFMetadataHandler::getMarkers(metadata, 1000)),
              "[A 0 100][Tempo: 120 100 100][tempo: lower case 200 800]");
    metadata.set("bwav originator", "Logic Pro X");
    // With the marker at 100 gone, A runs on to 200. The lower-case "tempo:" stays, so the prefix
    // is matched with regard to case; so is the originator, as "logic" below brings all three
    // markers back.
    EXPECT_EQ(describe(KvBWFMetadataHandler::getMarkers(metadata, 1000)), "[A 0 200][tempo: lower case 200 800]");
    metadata.set("bwav originator", "logic");
    EXPECT_EQ(KvBWFMetadataHandler::getMarkers(metadata, 1000).size(), 3u);
}

// Counts come from the file; a corrupt one must neither hang the import nor
// read beyond the entries present.
TEST_F(KvBWFMetadataHandlerTest, CorruptCountsAreBoundedByTheEntriesPresent)
{
    for (const char* count : {"2147483647", "4294967295", "99999999999999999999999", "-9223372036854775808", "-5", "junk", ""})
    {
        SCOPED_TRACE(count);
        // The region names identifier 7, which no cue has, so it must not remove a marker whatever
        // the region count says.
        auto metadata = makeCues({{1, 0}, {2, 500}}, {{1, "A"}, {2, "B"}}, {{7, 3}});
        metadata.set("NumCuePoints", count);
        metadata.set("NumCueLabels", count);
        metadata.set("NumCueRegions", count);
        const auto started = std::chrono::steady_clock::now();
        const auto markers = KvBWFMetadataHandler::getMarkers(metadata, 1000);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        // The first character decides the expectation: a count that starts with a digit is huge
        // and yields both cues, while a minus sign, a letter or the end of an empty string yields
        // none. The cast is needed because isdigit is undefined for negative values.
        const bool counted = std::isdigit(static_cast<unsigned char>(count[0])) != 0;
        EXPECT_EQ(describe(markers), counted ? "[A 0 500][B 500 500]" : "");
    }
}

TEST_F(KvBWFMetadataHandlerTest, LongCueListsStayLinear)
{
    // The keys are collected in a std::map first because StringPairArray::set searches the keys on
    // each call; for 40001 keys, set-up alone would take quadratic time.
    std::map<juce::String, juce::String> keys;
    constexpr int count = 20000;
    for (int i = 0; i < count; ++i)
    {
        keys["Cue" + juce::String(i) + "Identifier"] = juce::String(i + 1);
        keys["Cue" + juce::String(i) + "Offset"] = juce::String(i * 10);
    }
    keys["NumCuePoints"] = juce::String(count);
    juce::StringPairArray metadata;
    metadata.addMap(keys);
    const auto markers = KvBWFMetadataHandler::getMarkers(metadata, count * 10);
    // The audio has 200000 frames with a cue every 10. The ten cues from 199900 on lie in the last
    // 100 frames and are dropped, so the last one kept is number 19989 at 199890, with 110 frames
    // to the end.
    ASSERT_EQ(markers.size(), static_cast<size_t>(count - 10));
    EXPECT_EQ(markers.back().startSample, (count - 11) * 10);
    EXPECT_EQ(markers.back().sampleCount, 110);
}

// All starts are 0, yet the export is expected to place the cues at 0, 100 and 300: the positions
// come from adding up the lengths.
std::vector<Marker> threeTracks()
{
    return {{"A", 0, 100}, {"B", 0, 200}, {"C", 0, 300}};
}

TEST_F(KvBWFMetadataHandlerTest, TrackExportMetadata)
{
    const auto metadata = KvBWFMetadataHandler::createTrackMarkerMetadata(threeTracks());
    // The chunk ID 1635017060 is the four characters "data" read as a little-endian integer. The
    // file test below looks for those characters in the written bytes.
    const auto expected = makeMetadata({
        {"Cue0Identifier", "1"}, {"Cue0Order", "0"}, {"Cue0ChunkID", "1635017060"}, {"Cue0ChunkStart", "0"},
        {"Cue0BlockStart", "0"}, {"Cue0Offset", "0"}, {"CueLabel0Identifier", "1"}, {"CueLabel0Text", "A"},
        {"Cue1Identifier", "2"}, {"Cue1Order", "100"}, {"Cue1ChunkID", "1635017060"}, {"Cue1ChunkStart", "0"},
        {"Cue1BlockStart", "0"}, {"Cue1Offset", "100"}, {"CueLabel1Identifier", "2"}, {"CueLabel1Text", "B"},
        {"Cue2Identifier", "3"}, {"Cue2Order", "300"}, {"Cue2ChunkID", "1635017060"}, {"Cue2ChunkStart", "0"},
        {"Cue2BlockStart", "0"}, {"Cue2Offset", "300"}, {"CueLabel2Identifier", "3"}, {"CueLabel2Text", "C"},
        {"NumCuePoints", "3"}, {"NumCueLabels", "3"},
    });
    // Comparing the complete lists also catches a key that should not be there, and joining them
    // by lines makes a difference easy to find in the output.
    EXPECT_EQ(sortedEntries(metadata).joinIntoString("\n"), sortedEntries(expected).joinIntoString("\n"));
    EXPECT_EQ(metadata.getValue("numcuepoints", ""), "3") << "keys compare without regard to case";

    const auto empty = KvBWFMetadataHandler::createTrackAndIssueMarkerMetadata({}, {}, true);
    EXPECT_EQ(empty.getValue("NumCuePoints", ""), "0");
    EXPECT_EQ(empty.getValue("NumCueLabels", ""), "0");
}

TEST_F(KvBWFMetadataHandlerTest, IssueExportMetadata)
{
    const std::vector<IssueMarker> issues{
        {KvAnalysisParameter::Velocity, KvIssueLevel::Error, 1000, 1099, 41.27},
        {KvAnalysisParameter::Width, KvIssueLevel::Warning, 50, 50, 0.0254},
    };
    const auto metadata = KvBWFMetadataHandler::createTrackAndIssueMarkerMetadata(threeTracks(), issues, true);
    EXPECT_EQ(metadata.getValue("NumCuePoints", ""), "5");
    EXPECT_EQ(metadata.getValue("NumCueLabels", ""), "5");
    EXPECT_EQ(metadata.getValue("NumCueRegions", ""), "2");
    // Issues continue the numbering of the three tracks: the first becomes cue 3 with identifier
    // 4, while its region starts again at 0. Its length is 1099 - 1000 + 1 = 100. Only the keys
    // listed here are compared.
    const auto expected = makeMetadata({
        {"Cue3Identifier", "4"}, {"Cue3Order", "1000"}, {"Cue3Offset", "1000"}, {"Cue3ChunkID", "1635017060"},
        {"CueRegion0Identifier", "4"}, {"CueRegion0SampleLength", "100"}, {"CueRegion0Purpose", "544106354"},
        {"CueRegion0Text", "Error: Velocity >41.3 cm/s"}, {"CueLabel3Identifier", "4"},
        {"CueLabel3Text", "Error: Velocity >41.3 cm/s"},
        {"Cue4Identifier", "5"}, {"Cue4Offset", "50"}, {"CueRegion1Identifier", "5"}, {"CueRegion1SampleLength", "1"},
        {"CueRegion1Text", "Warning: Width < 25.4 \xc2\xb5m"}, {"CueLabel4Identifier", "5"},
    });
    // The default "<missing>" differs from every expected value, so an absent key cannot pass.
    for (const auto& key : expected.getAllKeys())
        EXPECT_EQ(metadata.getValue(key, "<missing>"), expected.getValue(key, "")) << key;

    struct LabelCase
    {
        KvAnalysisParameter parameter;
        KvIssueLevel level;
        double peak;
        bool metric;
        const char* expected;
    };
    // Lengths are in millimetres: 0.1234 gives 123.4 micrometres and 0.00254 gives 0.1 mil.
    // Velocity stays in cm/s in both unit systems. A notice is labelled as a warning. A parameter
    // outside the known ones gets "Unknown" without a comparison sign, and its value is not
    // scaled, so 2.24 becomes 2.2.
    const LabelCase labels[] = {
        {KvAnalysisParameter::Width, KvIssueLevel::Warning, 0.0254, false, "Warning: Width < 1.0 mil"},
        {KvAnalysisParameter::Depth, KvIssueLevel::Error, 0.1234, true, "Error: Depth > 123.4 \xc2\xb5m"},
        {KvAnalysisParameter::Land, KvIssueLevel::Notice, 0.00254, false, "Warning: Land < 0.1 mil"},
        {KvAnalysisParameter::Velocity, KvIssueLevel::Warning, 7.0, false, "Warning: Velocity >7.0 cm/s"},
        {static_cast<KvAnalysisParameter>(9), KvIssueLevel::Error, 2.24, true, "Error: Unknown2.2 \xc2\xb5m"},
    };
    for (const auto& c : labels)
    {
        EXPECT_EQ(KvBWFMetadataHandler::makeIssueLabel({c.parameter, c.level, 0, 0, c.peak}, c.metric),
                  juce::String::fromUTF8(c.expected));
    }
}

TEST_F(KvBWFMetadataHandlerTest, MergeIsNotImplemented)
{
    // The recorder has to exist before the call for its count to include the failed check. The
    // call still returns, with an empty set.
    KV::Test::KvFailedCheckRecorder checks;
    KV::Test::failingCheck("Not Implemented.", [] {
        EXPECT_EQ(KvBWFMetadataHandler::mergeMetadata(makeMetadata({{"a", "1"}}), makeMetadata({{"b", "2"}})).size(), 0);
    });
    EXPECT_EQ(checks.count("Not Implemented."), 1);
}
} // namespace

namespace
{
class KvBWFFileTest : public KV::Test::KvFileWriterTest
{
protected:
    KV::Test::KvScopedTranslationService m_texts;
};

// Track titles and issue texts written as cue labels and regions come back
// unchanged from the file, and the file's markers give the tracks again.
TEST_F(KvBWFFileTest, CueLabelsAndRegionsRoundTripThroughWavFiles)
{
    // As in the tests above, the starts are 0 and the lengths decide: the cues fall at 0, 1000 and
    // 1500. The titles cover markup characters and text outside ASCII.
    const std::vector<Marker> tracks{{"Intro", 0, 1000},
                                     {"<&>;", 0, 500},
                                     {juce::String::fromUTF8("Ünïcödé – 日本"), 0, 700}};
    const std::vector<IssueMarker> issues{{KvAnalysisParameter::Velocity, KvIssueLevel::Error, 100, 199, 41.27},
                                          {KvAnalysisParameter::Width, KvIssueLevel::Warning, 1500, 1509, 0.0254}};
    const auto metadata = KvBWFMetadataHandler::createTrackAndIssueMarkerMetadata(tracks, issues, true);
    // 2200 is the sum of the track lengths 1000, 500 and 700, so the last marker read back must
    // last exactly 700 frames.
    const auto signal = KV::Test::make24BitExactSignal(2200);

    for (const auto format : {KvAudioFileWriter::AudioFormat::WAV32, KvAudioFileWriter::AudioFormat::WAV24})
    {
        SCOPED_TRACE(KV::Enum::name(format));
        const auto file = m_scratch.file("side");
        // The writer is a temporary and is destroyed at the end of this statement, before the file
        // is opened for decoding.
        KvAudioFileWriter(file, 44100.0, 2, format, metadata).write(signal, 0, 0);
        const auto decoded = KV::Test::decodeAudioFile(file);
        ASSERT_TRUE(decoded.opened);
        const auto& read = decoded.metadata;

        EXPECT_EQ(read.getValue("NumCuePoints", ""), "5");
        EXPECT_EQ(read.getValue("NumCueLabels", ""), "5");
        EXPECT_EQ(read.getValue("NumCueRegions", ""), "2");
        // Five cues are three tracks and two issues. The two defaults, empty and "?", differ, so a
        // key missing on both sides still fails.
        for (int i = 0; i < 5; ++i)
        {
            const juce::String cue = "Cue" + juce::String(i);
            EXPECT_EQ(read.getValue(cue + "ChunkID", ""), "1635017060") << cue;
            EXPECT_EQ(read.getValue(cue + "Offset", ""), metadata.getValue(cue + "Offset", "?")) << cue;
            const juce::String label = "CueLabel" + juce::String(i);
            EXPECT_EQ(read.getValue(label + "Text", ""), metadata.getValue(label + "Text", "?")) << label;
            EXPECT_EQ(read.getValue(label + "Identifier", ""), juce::String(i + 1)) << label;
        }
        EXPECT_EQ(read.getValue("CueLabel1Text", ""), "<&>;");
        EXPECT_EQ(read.getValue("CueRegion0Text", ""), "Error: Velocity >41.3 cm/s");
        EXPECT_EQ(read.getValue("CueRegion1Text", ""), juce::String::fromUTF8("Warning: Width < 25.4 \xc2\xb5m"));
        EXPECT_EQ(read.getValue("CueRegion0SampleLength", ""), "100");
        EXPECT_EQ(read.getValue("CueRegion1Purpose", ""), "544106354");

        // The issues carry regions and are no track boundaries.
        EXPECT_EQ(describe(KvBWFMetadataHandler::getMarkers(read, static_cast<int>(decoded.length))),
                  "[Intro 0 1000][<&>; 1000 500][" + tracks[2].title.toStdString() + " 1500 700]");

        // In the file itself every cue point names the 'data' chunk.
        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes));
        const auto* data = static_cast<const char*>(bytes.getData());
        // The length is passed explicitly because the file contains zero bytes, which would end a
        // plain C string early.
        const std::string content(data, bytes.getSize());
        const auto cue_chunk = content.find("cue ");
        ASSERT_NE(cue_chunk, std::string::npos);
        // The chunk's id, size and point count take 12 bytes, then each point takes 24, with its
        // chunk name 8 bytes in. For point 1 that is 12 + 24 + 8 = 44 bytes after the start of the
        // chunk.
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(content.substr(cue_chunk + 12 + i * 24 + 8, 4), "data") << i;
    }
}

// A RIFF/WAVE file put together byte by byte, so that every field can be wrong.
class WavBytes
{
public:
    // A claimed size changes only the size field; the body is still written in full. An odd body
    // gets a padding byte that the size does not count, as RIFF requires. Returning the object
    // lets calls be chained in file order.
    WavBytes& chunk(const char* id, const juce::MemoryBlock& body, std::optional<juce::uint32> claimed_size = {})
    {
        // Opened to append, so earlier chunks stay. The stream trims m_body to the length written
        // when it is destroyed on return.
        juce::MemoryOutputStream out(m_body, true);
        out.write(id, 4);
        out.writeInt(static_cast<int>(claimed_size.value_or(static_cast<juce::uint32>(body.getSize()))));
        out.write(body.getData(), body.getSize());
        if (body.getSize() % 2 != 0)
            out.writeByte(0);
        return *this;
    }

    // Describes 16-bit PCM, so the derived fields follow from two bytes per sample: 2 channels at
    // 48000 give 192000 bytes per second and 4 bytes per frame. The cases rely on this when they
    // turn data bytes into frames.
    static juce::MemoryBlock fmt(int channels, int rate = 48000)
    {
        juce::MemoryOutputStream out;
        out.writeShort(1);
        out.writeShort(static_cast<short>(channels));
        out.writeInt(rate);
        out.writeInt(rate * channels * 2);
        out.writeShort(static_cast<short>(channels * 2));
        out.writeShort(16);
        return out.getMemoryBlock();
    }

    // Cue points (identifier, offset); the count field may claim more.
    static juce::MemoryBlock cues(std::initializer_list<std::pair<int, int>> points, std::optional<juce::uint32> count = {})
    {
        // Each point takes 24 bytes, with the offset stored both as its position and as its sample
        // offset. A claimed count changes the first field only and adds no points.
        juce::MemoryOutputStream out;
        out.writeInt(static_cast<int>(count.value_or(static_cast<juce::uint32>(points.size()))));
        for (const auto& [identifier, offset] : points)
        {
            out.writeInt(identifier);
            out.writeInt(offset);
            out.write("data", 4);
            out.writeInt(0);
            out.writeInt(0);
            out.writeInt(offset);
        }
        return out.getMemoryBlock();
    }

    static juce::MemoryBlock labels(std::initializer_list<std::pair<int, const char*>> entries)
    {
        juce::MemoryOutputStream out;
        out.write("adtl", 4);
        for (const auto& [identifier, text] : entries)
        {
            // The length includes the terminating zero, and the size field adds 4 for the
            // identifier: "A" gives 2 and 6. Since 4 is even, testing the text length is enough to
            // decide on padding.
            const auto length = std::strlen(text) + 1;
            out.write("labl", 4);
            out.writeInt(static_cast<int>(4 + length));
            out.writeInt(identifier);
            out.write(text, length);
            if (length % 2 != 0)
                out.writeByte(0);
        }
        return out.getMemoryBlock();
    }

    static juce::MemoryBlock silence(int bytes) { return juce::MemoryBlock(static_cast<size_t>(bytes), true); }

    // The cut comes after the RIFF size has been written, so a shortened file still claims its
    // full length. The default keeps everything.
    juce::MemoryBlock build(size_t keep = std::numeric_limits<size_t>::max()) const
    {
        juce::MemoryOutputStream out;
        out.write("RIFF", 4);
        out.writeInt(static_cast<int>(m_body.getSize() + 4));
        out.write("WAVE", 4);
        out.write(m_body.getData(), m_body.getSize());
        juce::MemoryBlock block = out.getMemoryBlock();
        if (keep < block.getSize())
            block.setSize(keep);
        return block;
    }

private:
    juce::MemoryBlock m_body;
};

// Broken or hostile files on the import path (reader, metadata, markers):
// each is refused or read cleanly and promptly, and only cue points really
// present inside the audio become markers.
TEST_F(KvBWFFileTest, HostileFilesOnTheImportPath)
{
    constexpr int InvalidFormat = 57;
    constexpr int TooManyChannels = 63;
    constexpr int NoError = -1;
    // 4000 data bytes at 4 bytes per frame are 1000 frames, so the cues at 0 and 600 give markers
    // of 600 and 400.
    const auto good = WavBytes()
                          .chunk("fmt ", WavBytes::fmt(2))
                          .chunk("cue ", WavBytes::cues({{1, 0}, {2, 600}}))
                          .chunk("LIST", WavBytes::labels({{1, "A"}, {2, "B"}}))
                          .chunk("data", WavBytes::silence(4000));
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        int frames;  // 0 when refused
        int read_error;
        const char* markers;
    };
    // Cutting at 20 leaves only the header of the format chunk; cutting at 60 ends 12 bytes into
    // the first cue point. An oversized claim is refused for the cue and label chunks, but sample
    // data is read as far as it goes: 2800 bytes give 700 frames, where the cue at 600 falls into
    // the last 100 and is dropped. Three channels make 600 / 6 = 100 frames, so even the cue at 0
    // is dropped.
    const Case cases[] = {
        {"intact", good.build(), 1000, NoError, "[A 0 600][B 600 400]"},
        {"truncated in the header", good.build(20), 0, InvalidFormat, ""},
        {"truncated in the cue chunk", good.build(60), 0, InvalidFormat, ""},
        {"cue count far above the cues present",
         WavBytes()
             .chunk("fmt ", WavBytes::fmt(2))
             .chunk("cue ", WavBytes::cues({{1, 0}, {2, 600}}, 0x7FFFFFFFu))
             .chunk("LIST", WavBytes::labels({{1, "A"}, {2, "B"}}))
             .chunk("data", WavBytes::silence(4000))
             .build(),
         1000, NoError, "[A 0 600][B 600 400]"},
        {"cue count of 2^32 - 1",
         WavBytes().chunk("fmt ", WavBytes::fmt(2)).chunk("cue ", WavBytes::cues({{1, 0}, {2, 600}}, 0xFFFFFFFFu)).chunk("data", WavBytes::silence(4000)).build(),
         1000, NoError, ""},
        {"cue chunk size past the end",
         WavBytes().chunk("fmt ", WavBytes::fmt(2)).chunk("data", WavBytes::silence(4000)).chunk("cue ", WavBytes::cues({{1, 0}}, 0x7FFFFFFFu), 0x7FFFFFF0u).build(),
         0, InvalidFormat, ""},
        {"label size past the end",
         WavBytes().chunk("fmt ", WavBytes::fmt(2)).chunk("cue ", WavBytes::cues({{1, 0}, {2, 600}})).chunk("data", WavBytes::silence(4000)).chunk("LIST", WavBytes::labels({{1, "A"}}), 0x7FFFFFF0u).build(),
         0, InvalidFormat, ""},
        {"sample data cut off",
         WavBytes().chunk("fmt ", WavBytes::fmt(2)).chunk("cue ", WavBytes::cues({{1, 0}, {2, 600}})).chunk("data", WavBytes::silence(2800), 0x7FFFFFF0u).build(),
         700, NoError, "[ 0 700]"},
        {"cue offsets past the end or negative",
         WavBytes().chunk("fmt ", WavBytes::fmt(2)).chunk("cue ", WavBytes::cues({{1, 5000}, {2, -1}})).chunk("data", WavBytes::silence(4000)).build(),
         1000, NoError, ""},
        {"three channels",
         WavBytes().chunk("fmt ", WavBytes::fmt(3)).chunk("cue ", WavBytes::cues({{1, 0}})).chunk("data", WavBytes::silence(600)).build(),
         100, TooManyChannels, ""},
        {"zero length", WavBytes().chunk("fmt ", WavBytes::fmt(2)).chunk("cue ", WavBytes::cues({{1, 0}})).chunk("data", WavBytes::silence(0)).build(), 0, NoError, ""},
        {"no format chunk", WavBytes().chunk("data", WavBytes::silence(400)).build(), 0, InvalidFormat, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = m_scratch.file("hostile");
        ASSERT_TRUE(file.replaceWithData(c.bytes.getData(), c.bytes.getSize()));
        // The time covers opening, marker extraction and reading together.
        const auto started = std::chrono::steady_clock::now();
        KvAudioFileReader reader(file);
        EXPECT_EQ(reader.getSampleCount(), c.frames);
        // Also runs for refused files, so getMarkers has to cope with a frame count of 0.
        const auto markers = KvBWFMetadataHandler::getMarkers(reader.getMetadata(), reader.getSampleCount());
        EXPECT_EQ(describe(markers), c.markers);
        KV::Data::KvStereoBuffer buffer;
        EXPECT_EQ(KV::Test::captureError([&] { reader.read(buffer, 0, 0, 0); }).code, c.read_error);
        // A failed read must leave the buffer empty even if frames were reported: the
        // three-channel file has 100 frames, yet none may arrive here.
        EXPECT_EQ(buffer.getNumSamples(), c.read_error == NoError ? c.frames : 0);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    }
}
} // namespace
