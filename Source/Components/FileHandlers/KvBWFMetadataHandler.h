#pragma once

#include <JuceHeader.h>

#include <cstdint>
#include <vector>

#include "Components/ProjectData/Issues/KvAnalysisParameter.h"
#include "Components/ProjectData/Issues/KvIssueLevel.h"
#include "Components/ProjectData/Tracks/KvTrack.h"

namespace KV::Data
{
class KvSide;
}

// Converts between the cue metadata of WAV and broadcast-wave files (the
// framework's key/value form of the cue chunk and the associated-data list)
// and markers: on import, one marker per usable cue point; on export, one
// labelled cue point per track and one labelled cue point and region per
// analysis issue. Static functions only.
class KvBWFMetadataHandler
{
public:
    // A stretch of a file: on import a marker that becomes a track, on export
    // a track of the side (only title and sample count are used there).
    struct Marker
    {
        juce::String title;
        int startSample = 0;
        int sampleCount = 0;
    };

    // An analysis issue as it is labelled in an exported file.
    struct IssueMarker
    {
        KV::Data::KvAnalysisParameter parameter = KV::Data::KvAnalysisParameter::Width;
        KV::Data::KvIssueLevel level = KV::Data::KvIssueLevel::Undefined;
        std::int64_t startSample = 0;
        std::int64_t stopSample = 0;
        // Millimetres for width, depth and land; centimetres per second for velocity.
        double peakValue = 0.0;
    };

    // "rgn " read as a little-endian 32-bit number.
    static constexpr const char* RegionPurpose = "544106354";
    // 'data' read as a little-endian 32-bit number: the framework's writer
    // parses the value as a number, so the text "data" would become 0.
    static constexpr const char* DataChunkId = "1635017060";

    // The markers of an imported file of sampleCount frames, ascending by start,
    // each running to the next one (the last to the end of the file); empty
    // when the file has no usable markers. The counts in the metadata are
    // trusted only as far as entries are really present.
    static std::vector<Marker> getMarkers(const juce::StringPairArray& metadata, int sampleCount);
    // The same markers as tracks of the master file.
    static juce::Array<KV::Data::KvTrack> getTrackMarkers(const juce::StringPairArray& metadata,
                                                          const juce::String& masterFileName, int sampleCount);

    // One cue point and one label per track, at the running sum of the
    // sample counts of the tracks before it.
    static juce::StringPairArray createTrackMarkerMetadata(const std::vector<Marker>& tracks);
    // The track metadata plus one cue point, label and region per issue, in the
    // given order; metric selects micrometres (else mils) for width, depth, land.
    static juce::StringPairArray createTrackAndIssueMarkerMetadata(const std::vector<Marker>& tracks,
                                                                   const std::vector<IssueMarker>& issues,
                                                                   bool metric);
    // The same for a side: its tracks in order, and its issues of every
    // level (velocity, width, depth, land, each by start sample).
    static juce::StringPairArray createTrackMarkerMetadata(const KV::Data::KvSide& side);
    static juce::StringPairArray createTrackAndIssueMarkerMetadata(const KV::Data::KvSide& side, bool metric);
    // The text of an issue's label and region.
    static juce::String makeIssueLabel(const IssueMarker& issue, bool metric);

    // Not implemented: reports an assertion and answers an empty set.
    static juce::StringPairArray mergeMetadata(const juce::StringPairArray& first, const juce::StringPairArray& second);
};
