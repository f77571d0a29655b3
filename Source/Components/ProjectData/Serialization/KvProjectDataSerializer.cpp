#include "Components/ProjectData/Serialization/KvProjectDataSerializer.h"

#include <JuceHeader.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstddef>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

#include <cereal/archives/json.hpp>
#include <rapidjson/error/en.h>

#include "Components/Presets/KvProjectSettingsObject.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/KvProjectCapacity.h"
#include "Components/ProjectData/Metadata/KvProjectMetadata.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Serialization/KvDocumentValueRefusal.h"
#include "Components/ProjectData/Serialization/KvJsonDocumentText.h"
#include "Components/ProjectData/Serialization/KvJsonList.h"
#include "Components/ProjectData/Serialization/KvJsonNumberGuard.h"
#include "Components/ProjectData/Serialization/KvProjectDocumentForms.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectData/Tracks/KvTrack.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeJson.h"
#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Utilities/KvUtf8Text.h"

namespace KV::Data
{
namespace DocumentDetail
{
// The "metadata" object: the metadata's values, then the project sample rate.
struct MetadataBody
{
    KvProjectMetadata* metadata;
    double* sample_rate;

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t)
    {
        archive(metadata->m_project_id, metadata->m_project_title, metadata->m_project_number,
                metadata->m_project_artist, metadata->m_project_client, metadata->m_project_comments,
                metadata->m_project_preset_title, metadata->m_project_preset_id,
                cereal::make_nvp("SampleRate", *sample_rate));
    }
};
} // namespace DocumentDetail
} // namespace KV::Data

// The document carries the class version of the metadata record itself.
CEREAL_CLASS_VERSION(KV::Data::DocumentDetail::MetadataBody,
                     ::cereal::detail::Version<KV::Data::KvProjectMetadata>::registerVersion())

namespace KV::Data
{
namespace
{
using DocumentWriter = std::function<void(cereal::JSONOutputArchive&)>;
using DocumentReader = std::function<void(cereal::JSONInputArchive&)>;

// The largest number of decimal places: every number is written in the
// shortest form that reads back to the same double.
constexpr int NumberPrecision = 324;
constexpr unsigned int IndentLength = 4;

juce::File documentFile(const std::string& file_name)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(KV::Util::KvUtf8Text::toText(file_name));
}

std::string writeDocument(const DocumentWriter& body)
{
    std::ostringstream stream;
    {
        cereal::JSONOutputArchive archive(
            stream, cereal::JSONOutputArchive::Options(
                        NumberPrecision, cereal::JSONOutputArchive::Options::IndentChar::space, IndentLength));
        body(archive);
    } // the archive closes the root object
    return stream.str();
}

void saveDocument(const std::string& file_name, const DocumentWriter& body)
{
    KvSafeFileWriter::writeFile(documentFile(file_name), writeDocument(body));
}

// The document read, and the file a refusal names when that is another one:
// the file the user opened, of which the document is a part.
struct Document
{
    juce::File file;
    std::string shown_as;
};

// How a refusal is told: text that is no JSON as such, anything else with
// its reason, which names the place and the value.
enum class Told
{
    NotJson,
    WithReason
};

// Refuses a document the project cannot hold: Project::ParsingFailed naming
// the file, the reason as the record's additional text; a document shown as
// another file leads the reason with its own name. The user is told the
// reason, without the document's own name, which is internal.
[[noreturn]] void refuseDocument(const Document& document, const std::string& reason,
                                 const KvSourceLocationInfo& location, Told told = Told::WithReason)
{
    using namespace KV::ErrorHandling;
    const bool shown_as_other = !document.shown_as.empty();
    const std::string shown = shown_as_other ? document.shown_as : document.file.getFullPathName().toStdString();
    // The reason leads a sentence of its own.
    std::string capitalised = reason;
    if (!capitalised.empty())
        capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
    std::string sentence = capitalised;
    if (!sentence.empty() && sentence.back() != '.')
        sentence += '.';
    KvConditionVerifier<ErrorCode::Project::ParsingFailed> verifier =
        told == Told::NotJson ? KvConditionVerifier<ErrorCode::Project::ParsingFailed>(shown)
                              : KvConditionVerifier<ErrorCode::Project::ParsingFailed>(shown, sentence);
    verifier.getErrorData()->setAdditionalText(
        shown_as_other ? document.file.getFileName().toStdString() + ": " + capitalised : capitalised);
    verifier.verify(location, false);
    verifier.throwError();
    // The error handler is not running: the load still ends with the record.
    throw ErrorHandling::KvError(std::string(), verifier.getErrorData());
}

// The line (from 1) of a byte of the text; the number guard keeps every line break.
std::size_t lineOf(const std::string& text, std::size_t offset)
{
    const auto end = text.begin() + static_cast<std::ptrdiff_t>(std::min(offset, text.size()));
    return 1 + static_cast<std::size_t>(std::count(text.begin(), end, '\n'));
}

// The archive takes for granted that the text is a JSON object; anything
// else is refused here, before it reads.
void checkSyntax(const Document& file, const std::string& text)
{
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError())
    {
        const std::string where = " (line " + std::to_string(lineOf(text, document.GetErrorOffset())) + ")";
        if (document.GetParseError() == rapidjson::kParseErrorNumberTooBig)
            refuseDocument(file, "A number is not finite or beyond the range of a double" + where + ".",
                           KV_SOURCE_LOCATION);
        refuseDocument(file, std::string("Not valid JSON: ") + rapidjson::GetParseError_En(document.GetParseError()) +
                                 where,
                       KV_SOURCE_LOCATION, Told::NotJson);
    }
    if (!document.IsObject())
        refuseDocument(file, "The document is not a JSON object.", KV_SOURCE_LOCATION);
}

// A document that is valid JSON but not what the record reads (a member
// missing or of the wrong type, a number beyond its member's type) ends in
// the archive's exception, which becomes the refusal naming the file.
void parseDocument(const Document& file, const std::string& text, const DocumentReader& body)
{
    checkSyntax(file, text);
    try
    {
        std::istringstream stream(text);
        cereal::JSONInputArchive archive(stream);
        body(archive);
    }
    catch (const KvDocumentValueRefusal& refusal)
    {
        refuseDocument(file, refusal.what(), KV_SOURCE_LOCATION);
    }
    catch (const cereal::RapidJSONException&)
    {
        refuseDocument(file, "A member holds a value of the wrong type, or a number beyond what the member holds.",
                       KV_SOURCE_LOCATION);
    }
    catch (const cereal::Exception& exception)
    {
        refuseDocument(file, exception.what(), KV_SOURCE_LOCATION);
    }
}

// Reads the document into a fresh record first, with nothing reported, then
// lets `check` refuse what was read, and only then reads it into the given
// record: a document that fails leaves that record untouched. Reading the
// given record applies the values as a load does (names through the checked
// setters, everything else stored as read).
template <class TRecord>
void loadThroughFreshRecord(const Document& file, const std::string& text, TRecord& record,
                            const std::function<void(cereal::JSONInputArchive&, TRecord&)>& body,
                            const std::function<void()>& check = {})
{
    {
        const KvProjectDataChangePropagationInhibitor inhibitor(InhibitionType::CurrentThread,
                                                                KvProjectDataChangePropagationInhibitor::StartAtOnce);
        // What the given record holds in place of a value is told when it is read.
        const KvReplacedDocumentValues not_told;
        TRecord fresh;
        parseDocument(file, text, [&](cereal::JSONInputArchive& archive) { body(archive, fresh); });
    }
    if (check)
        check();
    parseDocument(file, text, [&](cereal::JSONInputArchive& archive) { body(archive, record); });
}

// The whole file; a missing file gives no text, which the archive refuses
// like any other text that is not a JSON object. A file too large to be a
// document, with a zero byte or nested too deep is refused before parsing.
std::string readDocumentText(const Document& file)
{
    std::string text;
    if (!file.file.existsAsFile())
        return text;
    std::string refusal = KvJsonDocumentText::read(file.file.getFullPathName().toStdString(), text);
    if (refusal.empty())
        refusal = KvJsonDocumentText::checkNesting(text);
    if (!refusal.empty())
        refuseDocument(file, refusal, KV_SOURCE_LOCATION);
    // Numbers outside the range of a double are rewritten here, once per read.
    return KvJsonNumberGuard::rewrite(text);
}

int getMaximumSideCount()
{
    const auto* item = KV::Config::findConfigItem<7>();
    return item != nullptr ? item->get() : 4;
}

void checkSideCount(const Document& file, std::size_t count)
{
    if (count == 0)
        refuseDocument(file, "The project has no side.", KV_SOURCE_LOCATION);
    if (count > static_cast<std::size_t>(getMaximumSideCount()))
        refuseDocument(file,
                       "The project has " + std::to_string(count) + " sides; a project has 1 to " +
                           std::to_string(getMaximumSideCount()) + " sides.",
                       KV_SOURCE_LOCATION);
}

// Every track must name a file of the working directory and a stretch of it
// that a side can hold, no side more tracks than it may, and all the audio
// must fit into memory, before any audio is read. A side whose tracks
// together take more than a side holds names its longest track: any other
// fits with the rest.
void checkTracks(const Document& file, const std::vector<KvSide>& sides)
{
    const auto side_place = [&sides](std::size_t side_index)
    { return KvDocumentValueRefusal::sidePlace(side_index, sides[side_index].getLabel().toStdString()); };
    const auto refuseTrack = [&](std::size_t side_index, std::size_t track_index, const std::string& what)
    {
        const KvTrack& track = sides[side_index].getTracksRefConst()[track_index];
        KvDocumentValueRefusal refusal(what);
        refusal.addPlace(KvDocumentValueRefusal::trackPlace(track_index, track.TrackTitle.get()));
        refusal.addPlace(side_place(side_index));
        refuseDocument(file, refusal.what(), KV_SOURCE_LOCATION);
    };
    const std::string side_holds = "a side holds at most " + std::to_string(INT_MAX) + " samples";
    for (std::size_t side_index = 0; side_index < sides.size(); ++side_index)
    {
        const auto& tracks = sides[side_index].getTracksRefConst();
        std::int64_t side_total = 0;
        std::size_t longest = 0;
        for (std::size_t track_index = 0; track_index < tracks.size(); ++track_index)
        {
            const KvTrack& track = tracks[track_index];
            const std::string master_name = track.MasterFile.get();
            if (!KvTrack::isPlainFileName(KV::Util::KvUtf8Text::toText(master_name)))
                refuseTrack(side_index, track_index,
                            "the name of its audio in the project, \"" + master_name +
                                "\", is not a plain file name of the project's folder.");
            const std::int64_t start = track.StartSample.get();
            const std::int64_t count = track.SampleCount.get();
            if (start < 0 || count <= 0 || start + count > INT_MAX)
                refuseTrack(side_index, track_index,
                            "the track starts at sample " + std::to_string(start) + " and takes " +
                                std::to_string(count) + " samples, so it ends at sample " +
                                std::to_string(start + count) + "; " + side_holds + ".");
            side_total += count;
            if (count > tracks[longest].SampleCount.get())
                longest = track_index;
        }
        if (side_total > INT_MAX)
            refuseTrack(side_index, longest,
                        "the sample count is " + std::to_string(tracks[longest].SampleCount.get()) +
                            ", and with it the tracks of the side take " + std::to_string(side_total) +
                            " samples; " + side_holds + ".");
    }
    KvProjectCapacity::verify(KvProjectCapacity::measure(sides));
}

constexpr double NoSampleRate = -1.0;

// "44100, 48000 or 96000 Hz", lowest first.
std::string supportedRates()
{
    const auto* supported = KV::Config::findConfigItem<11>();
    std::vector<double> sorted;
    if (supported != nullptr)
        for (const double rate : supported->get())
            sorted.push_back(rate);
    std::sort(sorted.begin(), sorted.end());
    juce::StringArray rates;
    for (const double rate : sorted)
        rates.add(juce::String(rate));
    if (rates.size() > 1)
    {
        const juce::String last = rates[rates.size() - 1];
        rates.remove(rates.size() - 1);
        return (rates.joinIntoString(", ") + " or " + last + " Hz").toStdString();
    }
    return (rates.joinIntoString("") + " Hz").toStdString();
}
} // namespace

KvProjectDataSerializer::KvProjectDataSerializer(std::string file_name, std::int32_t class_version,
                                                 std::string shown_as)
    : m_file_name(std::move(file_name)), m_shown_as(std::move(shown_as)), m_class_version(class_version)
{
}

void KvProjectDataSerializer::saveApplicationSettings(KvApplicationSettings& settings)
{
    saveDocument(m_file_name, [&settings](cereal::JSONOutputArchive& archive)
                 { archive(cereal::make_nvp("application_settings", settings)); });
}

void KvProjectDataSerializer::loadApplicationSettings(KvApplicationSettings& settings)
{
    const Document file{documentFile(m_file_name), m_shown_as};
    loadThroughFreshRecord<KvApplicationSettings>(file, readDocumentText(file), settings,
                                                  [](cereal::JSONInputArchive& archive, KvApplicationSettings& target)
                                                  { archive(cereal::make_nvp("application_settings", target)); });
}

void KvProjectDataSerializer::saveProjectSettings(KvProjectSettings& settings)
{
    saveDocument(m_file_name, [&settings](cereal::JSONOutputArchive& archive)
                 { archive(cereal::make_nvp("project_settings", KvProjectSettingsObject{&settings})); });
}

void KvProjectDataSerializer::loadProjectSettings(KvProjectSettings& settings)
{
    const Document file{documentFile(m_file_name), m_shown_as};
    loadThroughFreshRecord<KvProjectSettings>(file, readDocumentText(file), settings,
                                              [](cereal::JSONInputArchive& archive, KvProjectSettings& target)
                                              {
                                                  KvProjectSettingsObject object{&target};
                                                  archive(cereal::make_nvp("project_settings", object));
                                              });
}

void KvProjectDataSerializer::saveSides(std::vector<KvSide>& sides)
{
    saveDocument(m_file_name, [&sides](cereal::JSONOutputArchive& archive)
                 { archive(cereal::make_nvp("sides", KvJsonList<const std::vector<KvSide>>{&sides})); });
}

void KvProjectDataSerializer::loadSides(std::vector<KvSide>& sides)
{
    const Document file{documentFile(m_file_name), m_shown_as};
    const std::string text = readDocumentText(file);
    std::vector<KvSide> fresh;
    {
        // Fresh records concern no listener.
        const KvProjectDataChangePropagationInhibitor inhibitor(InhibitionType::CurrentThread,
                                                                KvProjectDataChangePropagationInhibitor::StartAtOnce);
        parseDocument(file, text,
                      [&](cereal::JSONInputArchive& archive)
                      {
                          KvJsonList<std::vector<KvSide>> list{
                              &fresh, [&file](std::size_t count) { checkSideCount(file, count); },
                              [](std::size_t index, const KvSide& side)
                              { return KvDocumentValueRefusal::sidePlace(index, side.getLabel().toStdString()); }};
                          archive(cereal::make_nvp("sides", list));
                      });
        checkTracks(file, fresh);
        for (auto& side : fresh)
        {
            const KvMasterFileRead read{KvMasterFileRead::Purpose::Open, side.getLabel()};
            for (auto& track : side.getTracksRef())
                track.readMasterFile(&read);
        }
    }
    sides.swap(fresh);
}

void KvProjectDataSerializer::saveMetadata(KvProjectMetadata& metadata)
{
    double sample_rate = KV::Audio::KvSampleRateHandler::getSampleRate();
    saveDocument(m_file_name,
                 [&](cereal::JSONOutputArchive& archive) {
                     archive(cereal::make_nvp("metadata", DocumentDetail::MetadataBody{&metadata, &sample_rate}));
                 });
}

double KvProjectDataSerializer::loadMetadata(KvProjectMetadata& metadata)
{
    const Document file{documentFile(m_file_name), m_shown_as};
    double sample_rate = NoSampleRate;
    loadThroughFreshRecord<KvProjectMetadata>(
        file, readDocumentText(file), metadata,
        [&sample_rate](cereal::JSONInputArchive& archive, KvProjectMetadata& target)
        {
            DocumentDetail::MetadataBody body{&target, &sample_rate};
            archive(cereal::make_nvp("metadata", body));
        },
        [&]
        {
            if (sample_rate != NoSampleRate && !KV::Audio::KvSampleRateHandler::isSupported(sample_rate))
                refuseDocument(file,
                               "The project's sample rate is " + juce::String(sample_rate).toStdString() +
                                   " Hz; Kelvane works at " + supportedRates() + ".",
                               KV_SOURCE_LOCATION);
        });
    return sample_rate;
}
} // namespace KV::Data
