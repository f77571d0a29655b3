/*
 * Turns flat cue key/value pairs into a gapless list of tracks on import, and builds the same kind
 * of pairs from tracks and analysis issues on export. Import indexes the pairs, joins cue points,
 * labels and regions through their identifiers, then sorts, filters and chains what remains.
 * Export fills a sorted key map, tracks first and issues after them, and converts it to the
 * framework's set at the end. The overloads taking a side only extract plain markers and pass them
 * to the vector overloads. No state outlives a call, so functions can be called in any order.
 */
#include "Components/FileHandlers/KvBWFMetadataHandler.h"
#include "Components/ProjectData/Sides/KvSide.h"

#include "Components/TextTranslationHandler/KvITextTranslationHandler.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>

using KV::Data::KvAnalysisParameter;
using KV::Data::KvIssueLevel;

namespace
{
// Leading blanks, a sign and digits, as the framework reads numbers (0 when
// there are none), but saturating instead of wrapping on overlong values.
std::int64_t parseLeadingInteger(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    // The test divides instead of multiplying so that it cannot overflow itself. With value
    // 922337203685477580 a next digit 7 still fits and gives exactly the limit, while an 8
    // saturates. Once at the limit, further digits leave it there.
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
    {
        const int digit = static_cast<int>(c - '0');
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    // Negating is always representable, since the magnitude never exceeds the positive limit.
    return negative ? -value : value;
}

// Case-insensitive lookup over a metadata set, built once. The set's own
// lookup is a linear search, which would make a long cue list quadratic.
class MetadataIndex
{
public:
    explicit MetadataIndex(const juce::StringPairArray& metadata)
    {
        const auto& keys = metadata.getAllKeys();
        const auto& values = metadata.getAllValues();
        m_values.reserve(static_cast<size_t>(keys.size()));
        // Keys are folded to lower case here and again in each lookup; both sides must fold alike
        // or nothing is found. emplace keeps the first entry when two keys differ only in case.
        for (int i = 0; i < keys.size(); ++i)
            m_values.emplace(keys[i].toLowerCase().toStdString(), values[i]);
    }

    std::int64_t size() const { return static_cast<std::int64_t>(m_values.size()); }

    juce::String text(const juce::String& key, const juce::String& fallback = {}) const
    {
        const auto found = m_values.find(key.toLowerCase().toStdString());
        return found == m_values.end() ? fallback : found->second;
    }

    // Leading sign and digits as the framework reads them; a missing key or a
    // value outside the 32-bit range gives the fallback.
    int number(const juce::String& key, int fallback) const
    {
        const auto found = m_values.find(key.toLowerCase().toStdString());
        if (found == m_values.end())
            return fallback;
        const auto value = parseLeadingInteger(found->second);
        // Checked before the cast, which would otherwise change the value. An offset of 3000000000
        // therefore becomes the caller's fallback, not a negative or wrapped position.
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            return fallback;
        return static_cast<int>(value);
    }

    // A count of entries, trusted only up to the number of entries present:
    // each counted item needs at least one key of its own.
    int count(const juce::String& key) const
    {
        const auto found = m_values.find(key.toLowerCase().toStdString());
        if (found == m_values.end())
            return 0;
        // With 12 entries present, a stated count of 4000000000 becomes 12 and a negative one 0.
        // This bounds the caller's loops, and the result fits an int because the entries were
        // counted with one.
        return static_cast<int>(std::clamp<std::int64_t>(parseLeadingInteger(found->second), 0, size()));
    }

private:
    std::unordered_map<std::string, juce::String> m_values;
};

juce::String defaultMarkerTitle()
{
    const auto& key = KV::Resources::TextIdMainMarkerHandlingDefault;
    InterfaceManager registry;
    // Without a registered translation handler the key's own text serves as the title, so the
    // inserted marker is still named.
    if (!registry.hasInterface<KV::Resources::KvITextTranslationHandler>())
        return key.toString();
    return registry.getInterface<KV::Resources::KvITextTranslationHandler>()->translate(key);
}

void logMarker(const char* text, const KvBWFMetadataHandler::Marker& marker)
{
    KV_LOG(Info, FileHandling,
           text << "Title: " << marker.title.toStdString() << " StartSample: " << marker.startSample
                << " SampleCount: " << marker.sampleCount);
}

// Collects the exported keys; the set's own set() searches linearly, which
// would make a side with many issues quadratic.
using KeyMap = std::map<juce::String, juce::String>;

// The index only numbers the keys, from 0, while the identifier is what labels and regions refer
// to. Position goes into both Order and Offset; getMarkers reads Offset back.
void setCuePoint(KeyMap& keys, int index, int identifier, std::int64_t position)
{
    const juce::String prefix = "Cue" + juce::String(index);
    keys[prefix + "Identifier"] = juce::String(identifier);
    keys[prefix + "Order"] = juce::String(position);
    keys[prefix + "ChunkID"] = KvBWFMetadataHandler::DataChunkId;
    keys[prefix + "ChunkStart"] = "0";
    keys[prefix + "BlockStart"] = "0";
    keys[prefix + "Offset"] = juce::String(position);
}

void setLabel(KeyMap& keys, int index, int identifier, const juce::String& text)
{
    const juce::String prefix = "CueLabel" + juce::String(index);
    keys[prefix + "Identifier"] = juce::String(identifier);
    keys[prefix + "Text"] = text;
}

// Start positions come from the running sum, not from each marker's startSample. Tracks of 1000,
// 2500 and 500 samples get cues at 0, 1000 and 3500 with identifiers 1, 2 and 3. The sum is
// 64-bit, so it can pass the int range of the single counts.
KeyMap makeTrackKeys(const std::vector<KvBWFMetadataHandler::Marker>& tracks)
{
    KeyMap keys;
    std::int64_t position = 0;
    const int count = static_cast<int>(tracks.size());
    for (int i = 0; i < count; ++i)
    {
        setCuePoint(keys, i, i + 1, position);
        setLabel(keys, i, i + 1, tracks[static_cast<size_t>(i)].title);
        position += tracks[static_cast<size_t>(i)].sampleCount;
    }
    keys["NumCuePoints"] = juce::String(count);
    keys["NumCueLabels"] = juce::String(count);
    return keys;
}

juce::StringPairArray toMetadata(const KeyMap& keys)
{
    juce::StringPairArray metadata(true);
    metadata.addMap(keys);
    return metadata;
}
} // namespace

std::vector<KvBWFMetadataHandler::Marker> KvBWFMetadataHandler::getMarkers(const juce::StringPairArray& metadata,
                                                                            int sampleCount)
{
    const MetadataIndex index(metadata);
    const int cue_count = index.count("NumCuePoints");
    if (cue_count == 0)
        return {};

    std::map<int, Marker> by_identifier;
    for (int i = 0; i < cue_count; ++i)
    {
        const juce::String prefix = "Cue" + juce::String(i);
        const int identifier = index.number(prefix + "Identifier", -1);
        const int offset = index.number(prefix + "Offset", -1);
        // The fallback -1 marks a missing or out-of-range value, so such cue points are skipped.
        // try_emplace lets the first cue point win when an identifier repeats.
        if (identifier >= 0 && offset >= 0)
            by_identifier.try_emplace(identifier, Marker{juce::String(), offset, 0});
    }

    // Labels must be attached before the filters below, which look at titles. A label without a
    // usable identifier looks up -1, which is never in the map; of several labels for one cue
    // point the last one wins.
    const int label_count = index.count("NumCueLabels");
    for (int i = 0; i < label_count; ++i)
    {
        const juce::String prefix = "CueLabel" + juce::String(i);
        const auto found = by_identifier.find(index.number(prefix + "Identifier", -1));
        if (found != by_identifier.end())
            found->second.title = index.text(prefix + "Text");
    }

    // Until the final loop, sampleCount holds the region length and serves only to recognise
    // regions. A missing length gives -1 and, like 0, leaves the cue point a track start.
    const int region_count = index.count("NumCueRegions");
    for (int i = 0; i < region_count; ++i)
    {
        const juce::String prefix = "CueRegion" + juce::String(i);
        const auto found = by_identifier.find(index.number(prefix + "Identifier", -1));
        if (found != by_identifier.end())
            found->second.sampleCount = index.number(prefix + "SampleLength", -1);
    }

    std::vector<Marker> markers;
    markers.reserve(by_identifier.size());
    for (const auto& [identifier, marker] : by_identifier)
    {
        // Logged ahead of the filters, so the log also shows markers that are dropped below.
        logMarker("Found BWF Marker: ", marker);
        markers.push_back(marker);
    }
    // Stable, so of equal starts the one with the lowest identifier comes first.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const Marker& a, const Marker& b) { return a.startSample < b.startSample; });

    // Tempo markers of Logic are no track boundaries.
    if (index.text("bwav originator").contains("Logic"))
        std::erase_if(markers, [](const Marker& m) { return m.title.startsWith("Tempo:"); });
    // Cue points that carry a region mark a stretch, not a track start.
    std::erase_if(markers, [](const Marker& m) { return m.sampleCount > 0; });
    // Nothing starts in the last 100 frames.
    const std::int64_t last_start = static_cast<std::int64_t>(sampleCount) - 100;
    // With 1000 frames a marker at 899 stays and one at 900 goes. A file of 100 frames or fewer
    // keeps none, as the limit is then zero or negative.
    std::erase_if(markers, [last_start](const Marker& m) { return m.startSample >= last_start; });
    // Needs the sorted order, and must follow the other filters: if a region and a plain cue point
    // share a start, the region is already gone and cannot displace the track start.
    markers.erase(std::unique(markers.begin(), markers.end(),
                              [](const Marker& a, const Marker& b) { return a.startSample == b.startSample; }),
                  markers.end());
    // Returns before front() is used, and before a default marker could be made for a file without
    // usable cue points.
    if (markers.empty())
        return {};

    // Audio ahead of the first marker becomes a track of its own, so the list always covers the
    // file from frame 0.
    if (markers.front().startSample > 0)
        markers.insert(markers.begin(), Marker{defaultMarkerTitle(), 0, 0});
    // Replaces the region lengths by track lengths. Starts of 0, 500 and 2000 in 10000 frames give
    // 500, 1500 and 8000. Starts are strictly ascending by now, so every length is positive.
    for (size_t i = 0; i < markers.size(); ++i)
    {
        const int end = i + 1 < markers.size() ? markers[i + 1].startSample : sampleCount;
        markers[i].sampleCount = end - markers[i].startSample;
    }
    return markers;
}

juce::Array<KV::Data::KvTrack> KvBWFMetadataHandler::getTrackMarkers(const juce::StringPairArray& metadata,
                                                                     const juce::String& masterFileName,
                                                                     int sampleCount)
{
    juce::Array<KV::Data::KvTrack> tracks;
    for (const auto& marker : getMarkers(metadata, sampleCount))
    {
        logMarker("Adding Track from BWF Marker: ", marker);
        tracks.add(KV::Data::KvTrack(masterFileName, marker.title, marker.startSample, marker.sampleCount));
    }
    return tracks;
}

juce::StringPairArray KvBWFMetadataHandler::createTrackMarkerMetadata(const std::vector<Marker>& tracks)
{
    return toMetadata(makeTrackKeys(tracks));
}

juce::StringPairArray KvBWFMetadataHandler::createTrackAndIssueMarkerMetadata(const std::vector<Marker>& tracks,
                                                                              const std::vector<IssueMarker>& issues,
                                                                              bool metric)
{
    auto keys = makeTrackKeys(tracks);
    const int track_cues = static_cast<int>(tracks.size());
    const int issue_count = static_cast<int>(issues.size());
    for (int k = 0; k < issue_count; ++k)
    {
        const auto& issue = issues[static_cast<size_t>(k)];
        // Issue cues continue the numbering of the tracks, while regions count from 0. After three
        // tracks the first issue uses Cue3, CueLabel3, identifier 4 and CueRegion0.
        const int cue = track_cues + k;
        const int identifier = cue + 1;
        const auto label = makeIssueLabel(issue, metric);
        setCuePoint(keys, cue, identifier, issue.startSample);
        const juce::String region = "CueRegion" + juce::String(k);
        keys[region + "Identifier"] = juce::String(identifier);
        // Both end samples belong to the issue: 100 to 199 gives 100. An issue of a single sample
        // still gets length 1, which is what makes getMarkers discard it as a region on import.
        keys[region + "SampleLength"] = juce::String(issue.stopSample - issue.startSample + 1);
        keys[region + "Purpose"] = RegionPurpose;
        keys[region + "Text"] = label;
        setLabel(keys, cue, identifier, label);
    }
    keys["NumCueRegions"] = juce::String(issue_count);
    // Overwrites the totals set by makeTrackKeys, which cover only the tracks; a reader going by
    // those would stop before the issue cues.
    keys["NumCuePoints"] = juce::String(track_cues + issue_count);
    keys["NumCueLabels"] = juce::String(track_cues + issue_count);
    return toMetadata(keys);
}

namespace
{
// The start stays 0 because makeTrackKeys derives positions from the lengths.
std::vector<KvBWFMetadataHandler::Marker> trackMarkersOf(const KV::Data::KvSide& side)
{
    std::vector<KvBWFMetadataHandler::Marker> markers;
    for (const auto& track : side.getTracksRefConst())
        markers.push_back({track.getTrackTitle(), 0, track.getSampleCount()});
    return markers;
}

std::vector<KvBWFMetadataHandler::IssueMarker> issueMarkersOf(const KV::Data::KvSide& side)
{
    // The filter WarningsAndErrors keeps issues of every level.
    std::vector<KvBWFMetadataHandler::IssueMarker> markers;
    // The values follow the field order of IssueMarker. Start and stop have the same type there,
    // so swapping them would still compile.
    for (const auto& issue : side.getIssueContainerRefConst().getAllIssues(KV::Data::KvIssueSorting::Timestamp,
                                                                           KV::Data::KvIssueFilter::WarningsAndErrors))
        markers.push_back({issue.m_parameter.get(), issue.m_level.get(), issue.m_start_sample.get(),
                           issue.m_stop_sample.get(), issue.m_peak_value.get()});
    return markers;
}
} // namespace

juce::StringPairArray KvBWFMetadataHandler::createTrackMarkerMetadata(const KV::Data::KvSide& side)
{
    return createTrackMarkerMetadata(trackMarkersOf(side));
}

juce::StringPairArray KvBWFMetadataHandler::createTrackAndIssueMarkerMetadata(const KV::Data::KvSide& side,
                                                                              bool metric)
{
    return createTrackAndIssueMarkerMetadata(trackMarkersOf(side), issueMarkersOf(side), metric);
}

juce::String KvBWFMetadataHandler::makeIssueLabel(const IssueMarker& issue, bool metric)
{
    // Every level other than Error is labelled a warning, Undefined included.
    const char* level = issue.level == KvIssueLevel::Error ? "Error: " : "Warning: ";
    const char* parameter = "Unknown";
    bool in_millimetres = true;
    switch (issue.parameter)
    {
    case KvAnalysisParameter::Velocity:
        parameter = "Velocity >";
        in_millimetres = false;
        break;
    case KvAnalysisParameter::Land:
        parameter = "Land < ";
        break;
    case KvAnalysisParameter::Depth:
        parameter = "Depth > ";
        break;
    case KvAnalysisParameter::Width:
        parameter = "Width < ";
        break;
    default:
        in_millimetres = false;
        break;
    }
    // Lengths arrive in millimetres. A width of 0.05 becomes 50.0 in micrometres, or 0.05 / 0.0254
    // = 1.97, printed as 2.0, in mils. Velocity is printed unconverted, whatever the metric flag
    // says.
    const double value = !in_millimetres ? issue.peakValue
                         : metric        ? issue.peakValue * 1000.0
                                         : issue.peakValue / 0.0254;
    const bool velocity = issue.parameter == KvAnalysisParameter::Velocity;
    const char* unit = velocity ? " cm/s" : (metric ? " \xc2\xb5m" : " mil");
    // The micro sign is two UTF-8 bytes, so the unit needs fromUTF8; the plain char constructor of
    // juce::String expects ASCII.
    return juce::String(level) + parameter + fmt::format("{:.1f}", value) + juce::String::fromUTF8(unit);
}

juce::StringPairArray KvBWFMetadataHandler::mergeMetadata(const juce::StringPairArray&, const juce::StringPairArray&)
{
    KV_ASSERT(!"Not Implemented.");
    return {};
}
