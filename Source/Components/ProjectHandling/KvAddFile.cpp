#include "Components/ProjectHandling/KvAddFile.h"

#include "Components/AudioThumbnail/KvAudioThumbnail.h"
#include "Components/FileHandlers/KvAudioFileReader.h"
#include "Components/FileHandlers/KvBWFMetadataHandler.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectFileErrors.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectFileHandler.h"
#include "Components/ProjectData/KvProjectCapacity.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/KvIUserInteraction.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvITextTranslationHandler.h"
#include "Infrastructure/Common/KvStringConverter.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace KV::ProjectHandling
{
using KV::ErrorHandling::CheckAction;
using KV::ErrorHandling::KvConditionVerifier;
namespace ErrorCode = KV::ErrorHandling::ErrorCode;

namespace
{
bool holdsTracks(const KV::Data::KvProjectData& project)
{
    return std::any_of(project.getSidesRefConst().begin(), project.getSidesRefConst().end(),
                       [](const KV::Data::KvSide& side) { return side.getTrackCount() > 0; });
}

// Whether the cue markers split the file: asked only when there are several.
bool useMarkers(const juce::Array<KV::Data::KvTrack>& markers, const juce::File& file)
{
    if (markers.size() == 1)
        return markers.getReference(0).getStartSample() == 0;
    if (markers.size() < 2)
        return false;
    const auto interaction = KV::UI::KvIUserInteraction::getUserInteraction();
    if (interaction == nullptr)
    {
        KV_LOG(Warning, ProjectHandling, "No one to ask about the cue markers; the whole file becomes one track.");
        return false;
    }
    return interaction->showDialogUseMarkers(file.getFileName());
}

// Raises File::Corrupt with the reason when a file would make more tracks
// than a side holds.
void refuseMoreTracksThanASideHolds(std::int64_t count, const char* what, const juce::File& file)
{
    if (count <= KV::Data::KvSide::max_track_count)
        return;
    KV::FileHandling::ProjectFileErrors::raise<ErrorCode::File::Corrupt>(
        KV_SOURCE_LOCATION,
        "The file holds " + std::to_string(count) + " " + what + "; a side holds at most " +
            std::to_string(KV::Data::KvSide::max_track_count) + " tracks.",
        file.getFullPathName().toStdString());
}

// One sample rate per project: the first file's rate becomes the project's
// (when set is true and no track holds audio yet), any later one must match.
void checkSampleRate(bool project_holds_tracks, double rate, const std::string& file_name, bool set)
{
    if (project_holds_tracks)
    {
        const double project_rate = KV::Audio::KvSampleRateHandler::getSampleRate();
        KvConditionVerifier<ErrorCode::File::AudioSampleRateMismatch>(
            CheckAction::SetErrorAndThrow, KV_SOURCE_LOCATION, rate == project_rate, file_name, rate, project_rate);
        return;
    }
    const bool accepted = set ? KV::Audio::KvSampleRateHandler::setSampleRate(rate)
                              : KV::Audio::KvSampleRateHandler::isSupported(rate);
    KvConditionVerifier<ErrorCode::File::AudioSampleRateNotSupported>(CheckAction::SetErrorAndThrow,
                                                                      KV_SOURCE_LOCATION, accepted, file_name, rate);
}

// A file cut off after its header was written keeps the frames it holds;
// the user is told, since most of a song may be missing.
void tellWhenShorterThanStated(const KvAudioFileReader& reader, const juce::File& file)
{
    // juce::MessageBoxIconType::WarningIcon, without the window modules here.
    constexpr int warning_icon = 2;
    const juce::int64 stated = reader.getStatedSampleCount();
    const int real = reader.getSampleCount();
    if (stated <= real)
        return;
    KV_LOG(Warning, ProjectHandling,
           "The file " << file.getFullPathName() << " states " << stated << " frames but holds " << real << ".");
    const auto interaction = KV::UI::KvIUserInteraction::getUserInteraction();
    auto* texts = InterfaceManager().getInterface<KV::Resources::KvITextTranslationHandler>();
    if (interaction == nullptr || texts == nullptr)
        return;
    const auto time = [](juce::int64 frames)
    { return KV::Util::KvStringConverter::samplesToTimeString(static_cast<int>(std::min<juce::int64>(frames, std::numeric_limits<int>::max())), false); };
    const juce::String message =
        texts->translateAndReplace(KV::Resources::TextIdDialogAlertAudioFileShorterMessage,
                                   {{"File", file.getFileName()}, {"Stated", time(stated)}, {"Real", time(real)}}, false);
    interaction->showMessage(nullptr, warning_icon,
                             texts->translate(KV::Resources::TextIdDialogAlertAudioFileShorterTitle).toStdString(),
                             true, message.toStdString());
}

// Places the track at the position (then one further) or at the end.
KV::Data::KvTrack& place(KV::Data::KvSide& side, const KV::Data::KvTrack& track, int& position)
{
    if (position < 0)
        return side.addTrack(track);
    return side.insertTrack(position++, track);
}
} // namespace

KvAddFile::KvAddFile(KvProjectFileHandler& project_file_handler) : m_project_file_handler(project_file_handler) {}

void KvAddFile::addFiles(KV::StateMachine::KvEventAddTracks::SharedPtr event)
{
    int side_index = event->getSideIndex();
    int position = event->getTrackIndex();
    bool place_found = false;
    for (const auto& file : event->getFiles())
    {
        KV_LOG(Info, ProjectHandling, "Start adding file: " << file.getFullPathName());
        KvConditionVerifier<ErrorCode::File::NotFound>(CheckAction::SetErrorAndThrow, KV_SOURCE_LOCATION,
                                                       file.existsAsFile(), file.getFullPathName().toStdString());

        const KvAudioFileReader reader(file);
        // Such a file is not even parsed: say why rather than "unknown format".
        refuseMoreTracksThanASideHolds(reader.getCueEntryCount(), "cue markers", file);
        const double rate = reader.getSampleRate();
        const std::string file_name = file.getFileName().toStdString();
        KvConditionVerifier<ErrorCode::File::AudioFormatUnknown>(CheckAction::SetErrorAndThrow, KV_SOURCE_LOCATION,
                                                                 rate >= 0.0, file_name);
        {
            // Refused before the user is asked anything.
            KvProjectDataLock lock(LockFlags::AccessRead, KV_SOURCE_LOCATION);
            checkSampleRate(holdsTracks(lock.getAccess().getProjectDataConst()), rate, file_name, false);
        }

        // Every added file gets a copy of its own under a new name.
        const juce::String copy_name = juce::Uuid().toString();
        const int sample_count = reader.getSampleCount();
        tellWhenShorterThanStated(reader, file);
        const auto markers =
            KvBWFMetadataHandler::getTrackMarkers(reader.getMetadata(), copy_name, sample_count);
        // A track at the start comes with markers that begin later.
        refuseMoreTracksThanASideHolds(markers.size(), "marker tracks", file);
        // Asked with no lock held: the question may stay open for long.
        const bool split = useMarkers(markers, file);

        // S1 before S2: no thumbnail job reads the tracks while they change.
        const auto job_lock = KV::Waveform::KvAudioThumbnail::holdBackJobs(KV_SOURCE_LOCATION);
        KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
        auto& project = lock.getAccess().getProjectData();
        // The project may have changed while the user was asked.
        checkSampleRate(holdsTracks(project), rate, file_name, true);
        if (!place_found)
        {
            // Senders give -1 or an existing side and a position within it;
            // anything else lands at the nearest place that exists.
            const int last_side = project.getNumSides() - 1;
            if (side_index < 0 || side_index > last_side)
                side_index = last_side;
            else if (position < 0)
                position = 0;
            place_found = true;
        }
        const int target = std::min(side_index, project.getNumSides() - 1);
        auto& side = project.getSideRef(target);
        position = std::min(position, side.getTrackCount());

        // The side and the project with this file's tracks, before the copy is made.
        auto loads = KV::Data::KvProjectCapacity::measure(project.getSidesRefConst());
        auto& load = loads[static_cast<std::size_t>(target)];
        if (split)
        {
            load.tracks += markers.size();
            for (const auto& marker : markers)
                load.frames += marker.getSampleCount();
        }
        else
        {
            load.tracks += 1;
            load.frames += sample_count;
        }
        KV::Data::KvProjectCapacity::verify(loads);

        m_project_file_handler.addFile(file, copy_name);
        if (split)
        {
            for (const auto& marker : markers)
                place(side, marker, position).readMasterFile();
        }
        else
        {
            KV::Data::KvTrack track(copy_name, file.getFileNameWithoutExtension(), 0, sample_count);
            track.readMasterFile();
            place(side, track, position);
        }
    }
}
} // namespace KV::ProjectHandling
