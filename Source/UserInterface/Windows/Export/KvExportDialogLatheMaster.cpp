/*
 * Exports a cutting master: a cut sheet, a calibration tone and the processed audio of the sides,
 * as one file per side or one per track. The page edits m_settings, its own copy of the stored
 * settings; onExport stores that copy and calls exportLatheMaster, which packs the work into the
 * begin and side steps of a KvExportRun. The steps share one state record and never touch the
 * page, so they do not depend on its lifetime. The begin step has to come first, because it fills
 * in the folder that the later files go into. A change of format or merging rebuilds the controls.
 */
#include "UserInterface/Windows/Export/KvExportDialogLatheMaster.h"

#include "Components/FileHandlers/KvAudioFileWriter.h"
#include "Components/FileHandlers/KvBWFMetadataHandler.h"
#include "Components/FileHandlers/KvExportNaming.h"
#include "Components/FileHandlers/Reports/KvCutSheetWriter.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "SignalProcessing/Processors/KvAudioProcessorChain.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Controls/KvFileControl.h"
#include "UserInterface/Controls/KvRadioControl.h"
#include "UserInterface/Controls/KvSwitchControl.h"
#include "UserInterface/Windows/Export/KvExportClipReport.h"
#include "UserInterface/Windows/Export/KvExportRun.h"

namespace KV::UI
{
namespace
{
namespace Text = KV::Resources;
using KV::Data::KvExportAudioFormat;

// A track's audio as two channels (a mono buffer feeds both).
juce::AudioBuffer<float> stereoCopyOf(const juce::AudioBuffer<float>& audio)
{
    // With no channels the sample count is forced to 0, so the loop below never runs and channels
    // - 1 is never used as a channel index.
    const int channels = audio.getNumChannels();
    const int samples = channels > 0 ? audio.getNumSamples() : 0;
    juce::AudioBuffer<float> copy(2, samples);
    // The source channel is capped at the last one there is. Mono: min(0, 0) and min(1, 0) both
    // read channel 0. Stereo reads 0 and 1; channels beyond the second are left out.
    for (int channel = 0; channel < 2 && samples > 0; ++channel)
        copy.copyFrom(channel, 0, audio, std::min(channel, channels - 1), 0, samples);
    return copy;
}

// One track through the side's chain (whose state runs on from the track
// before) and then through fresh processors of its own effects.
juce::AudioBuffer<float> processTrack(const KV::Data::KvTrack& track, KV::SignalProcessing::KvAudioProcessorChain& side_chain,
                                      double rate)
{
    juce::AudioBuffer<float> audio = stereoCopyOf(track.getAudioBufferRefConst());
    // An empty track leaves before the side's chain is run, so the chain's state passes unchanged
    // to the next track.
    if (audio.getNumSamples() == 0)
        return audio;
    auto track_chain = track.getEffectsContainerRefConst().createAudioProcessors();
    // The whole track goes through as a single block, so the processors are prepared for exactly
    // that many samples.
    KV::SignalProcessing::prepareToPlayAll(track_chain, rate, audio.getNumSamples());
    // Side effects come before track effects; swapping these two lines would change the sound
    // wherever the effects do not commute.
    KV::SignalProcessing::processBlockAll(side_chain, audio);
    KV::SignalProcessing::processBlockAll(track_chain, audio);
    KV::SignalProcessing::releaseResourcesAll(track_chain);
    return audio;
}

void writeAll(KvAudioFileWriter& writer, const juce::AudioBuffer<float>& audio)
{
    // A count below 1 would mean the whole buffer; an empty one adds nothing.
    if (audio.getNumSamples() > 0)
        writer.write(audio, 0, audio.getNumSamples());
}

KvAudioFileWriter::AudioFormat writerCoding(KvExportAudioFormat format)
{
    // Converts by number, not by name: enumerators of the two types that stand for the same coding
    // must keep equal values, so a change to either enum has to be matched in the other.
    return static_cast<KvAudioFileWriter::AudioFormat>(static_cast<std::int32_t>(format));
}
} // namespace

KvExportDialogLatheMaster::KvExportDialogLatheMaster()
{
    addAndMakeVisible(m_audio_format_group);
    addAndMakeVisible(m_cut_sheet_group);
    addAndMakeVisible(m_export_group);
    // Busy project data: the page stays up without controls and copies the
    // settings again when Export is pressed.
    if (loadSettings())
        updateControls();
    // Comes last, so the groups are set up before a notification can ask for a rebuild.
    registerForNotifications();
}

KvExportDialogLatheMaster::~KvExportDialogLatheMaster()
{
    // Done in the destructor's body, while the groups and settings still exist; members are
    // destroyed only after it.
    unregisterFromNotifications();
}

bool KvExportDialogLatheMaster::loadSettings()
{
    m_settings_loaded = copyStoredSettings(m_settings, &KV::Data::KvExportSettings::m_export_lathe_master_settings);
    return m_settings_loaded;
}

bool KvExportDialogLatheMaster::includeIssuesOffered() const
{
    return KvExportPanel::includeIssuesOffered(m_settings);
}

void KvExportDialogLatheMaster::updateControls()
{
    using UnitsItem = decltype(m_settings.m_display_units_export_lathe_master);
    // Lives until the function returns, so the rebuilding of all three groups falls within its
    // scope.
    KV::Data::KvNotificationChangeInfo scope(KV::Data::KvNotificationAction::ExportDialog_General);

    m_audio_format_group.setGroupTitle(Text::translate(Text::TextIdDialogExportAudioOptionsGroup));
    fillAudioFormatGroup(m_audio_format_group, m_settings);

    m_cut_sheet_group.setGroupTitle(Text::translate(Text::TextIdDialogExportCutSheetOptionsGroup));
    m_cut_sheet_group.clearControls();
    m_cut_sheet_group.addControl(new KvSwitchControl(m_settings.m_export_include_track_list, true, 0), 0);
    m_cut_sheet_group.addControl(new KvRadioControl<UnitsItem>(m_settings.m_display_units_export_lathe_master, 0), 0);

    m_export_group.setGroupTitle(Text::translate(Text::TextIdDialogExportExportOptionsGroup));
    m_export_group.clearControls();
    m_export_group.addControl(
        new KvFileControl(m_settings.m_export_path, Text::translate(Text::TextIdDialogExportSelectExportDirectory)), 0);
}

void KvExportDialogLatheMaster::resized()
{
    const float m = styleDimension(5);
    const int width = static_cast<int>(static_cast<float>(getWidth()) - 2.0f * m);
    // The cut sheet group copies its size from this group, while the export group is given only
    // the same width. Each group hangs below the one before, so they must be placed from top to
    // bottom.
    m_audio_format_group.setSize(width, 0);
    KvLayout::relative(this, m_audio_format_group, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, m, m);
    KvLayout::relative(m_audio_format_group, m_cut_sheet_group,
                       KvLayout::AttachBelow | KvLayout::EqualSize | KvLayout::AlignLeftEdge, 0, m);
    m_export_group.setSize(width, 0);
    KvLayout::relative(m_cut_sheet_group, m_export_group, KvLayout::AttachBelow | KvLayout::AlignLeftEdge, 0, m);
    layoutButtons();
}

void KvExportDialogLatheMaster::projectDataItemChanged(KV::Data::KvNotificationData::Ptr)
{
    // The change may come from a control that updateControls is about to clear, so the rebuild is
    // posted instead of being run inside the notification.
    scheduleRebuild();
}

KV::Data::KvNotificationProfile::EntryList KvExportDialogLatheMaster::getNotificationRegistrations()
{
    // Format and merging decide whether the include-issues switch is offered, so these are the
    // changes that call for new controls.
    return audioFormatRegistrations();
}

void KvExportDialogLatheMaster::onExport()
{
    // Never store the record's defaults over the user's settings.
    if (!m_settings_loaded)
    {
        if (!loadSettings())
            raiseBusy(KV_SOURCE_LOCATION);
        scheduleRebuild();
    }
    // Stored before the export starts, so the user's choices are kept even if the export then
    // fails. A raise here means that no export is started.
    applySettings();
    // The stored switch can still be on while it is not offered, for example after changing from
    // merged WAV to FLAC; the first test then turns the markers off for this run.
    exportLatheMaster(includeIssuesOffered() && m_settings.m_export_include_issues.get());
}

void KvExportDialogLatheMaster::applySettings()
{
    storeSettings(m_settings, &KV::Data::KvExportSettings::m_export_lathe_master_settings);
}

bool KvExportDialogLatheMaster::exportLatheMaster(bool includeIssues)
{
    // The handle is copied into every step, so they all work on one record: begin sets the folder
    // and title, side adds to the clips, and the final message reads them.
    const auto state = copyAudioExport(m_settings);
    state->include_issues = includeIssues;
    // Read into plain values now, because the steps run on a worker and must not reach into the
    // page's settings. This unit applies to the cut sheet; the issue markers use state->metric,
    // which comes from the application's settings.
    const bool cut_sheet_metric =
        m_settings.m_display_units_export_lathe_master.get() == KV::Data::KvDisplayUnits::Metric;
    const bool track_list = m_settings.m_export_include_track_list.get();

    KvExportRun::Steps steps;
    // The folder's name, the cut sheet (whose writer reads under the lock
    // the worker holds) and the calibration tone come first.
    steps.begin = [state, cut_sheet_metric, track_list](const KvExportRun::Access& access)
    {
        // Must run before any file is named, since it creates state->folder.
        beginAudioExport(*state, access);
        KV::FileHandling::KvCutSheetWriter(cut_sheet_metric, track_list)
            .write(KvExportNaming::newFileInFolder(state->folder, "Cut Sheet.html"), true, true);
        const double level =
            access.getProjectSettingsConst().m_layout_settings.m_lathe_settings.m_input_sensitivity.get().value();
        KvAudioFileWriter calibration(KvExportNaming::newFileInFolder(state->folder, "Calibration" + extensionOf(state->format)),
                                      KV::Audio::KvSampleRateHandler::getSampleRate(), writerCoding(state->format));
        calibration.writeCalibrationTone(level, 30.0);
        calibration.finish();
        return juce::String();
    };
    steps.side = [state](const KvExportRun::Access&, const KV::Data::KvSide& side, int)
    {
        const juce::String extension = extensionOf(state->format);
        const auto coding = writerCoding(state->format);
        const double rate = KV::Audio::KvSampleRateHandler::getSampleRate();
        // Made once per side and shared by its tracks, so an effect's tail carries over from one
        // track into the next, while a new side starts with fresh processors.
        auto side_chain = side.getEffectsContainerRefConst().createAudioProcessors();
        KV::SignalProcessing::prepareToPlayAll(side_chain, rate, -1);
        const auto& tracks = side.getTracksRefConst();
        if (state->merge)
        {
            // The markers are handed to the writer's constructor, so they have to be ready before
            // any audio is processed.
            const juce::StringPairArray metadata =
                state->include_issues ? KvBWFMetadataHandler::createTrackAndIssueMarkerMetadata(side, state->metric)
                                      : KvBWFMetadataHandler::createTrackMarkerMetadata(side);
            KvAudioFileWriter writer(KvExportNaming::newFileInFolder(
                                         state->folder, KvExportNaming::latheMasterSideName(side.getLabel(), extension)),
                                     rate, 2, coding, metadata);
            for (const auto& track : tracks)
                writeAll(writer, processTrack(track, side_chain, rate));
            writer.finish();
            // The merged file starts where the side starts, hence the offset 0.
            state->clips.add(side.getLabel(), writer, 0);
        }
        else
        {
            // Counts the samples of the side written so far, which places each track's clips
            // within the whole side. Tracks of 1000, 500 and 200 samples get the offsets 0, 1000
            // and 1500.
            std::int64_t side_offset = 0;
            for (int i = 0; i < static_cast<int>(tracks.size()); ++i)
            {
                const auto& track = tracks[static_cast<std::size_t>(i)];
                KvAudioFileWriter writer(
                    KvExportNaming::newFileInFolder(state->folder,
                                                    KvExportNaming::latheMasterTrackName(side.getLabel(), i,
                                                                                         track.getTrackTitle(), extension)),
                    rate, 2, coding, juce::StringPairArray());
                const auto audio = processTrack(track, side_chain, rate);
                writeAll(writer, audio);
                writer.finish();
                state->clips.add(side.getLabel(), writer, side_offset);
                // Added after the clips are recorded, so that a track is reported with its own
                // start and not its end.
                side_offset += audio.getNumSamples();
            }
        }
        KV::SignalProcessing::releaseResourcesAll(side_chain);
    };
    // The page may be gone by then and is passed as null in that case. The lambda's own hold on
    // state keeps the clip report available for the message.
    return startExport(std::move(steps), [state](KvExportPanel* page)
                       { showExportFinished(state->folder, state->title, page, &state->clips); });
}
} // namespace KV::UI
