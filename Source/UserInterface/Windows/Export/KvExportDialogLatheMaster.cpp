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

namespace KV::UI
{
namespace
{
namespace Text = KV::Resources;
using KV::Data::KvExportAudioFormat;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;

// A track's audio as two channels (a mono buffer feeds both).
juce::AudioBuffer<float> stereoCopyOf(const juce::AudioBuffer<float>& audio)
{
    const int channels = audio.getNumChannels();
    const int samples = channels > 0 ? audio.getNumSamples() : 0;
    juce::AudioBuffer<float> copy(2, samples);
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
    if (audio.getNumSamples() == 0)
        return audio;
    auto track_chain = track.getEffectsContainerRefConst().createAudioProcessors();
    KV::SignalProcessing::prepareToPlayAll(track_chain, rate, audio.getNumSamples());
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
    registerForNotifications();
}

KvExportDialogLatheMaster::~KvExportDialogLatheMaster()
{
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
    scheduleRebuild();
}

KV::Data::KvNotificationProfile::EntryList KvExportDialogLatheMaster::getNotificationRegistrations()
{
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
    applySettings();
    exportLatheMaster(includeIssuesOffered() && m_settings.m_export_include_issues.get());
    closeDialogWindow();
}

void KvExportDialogLatheMaster::applySettings()
{
    storeSettings(m_settings, &KV::Data::KvExportSettings::m_export_lathe_master_settings);
}

juce::File KvExportDialogLatheMaster::exportLatheMaster(bool includeIssues)
{
    const bool merge = m_settings.m_export_merge_tracks.get();
    const KvExportAudioFormat format = m_settings.m_export_audio_format.get();
    const juce::String extension = extensionOf(format);
    const juce::File export_path = m_settings.m_export_path.get();
    const bool cut_sheet_metric =
        m_settings.m_display_units_export_lathe_master.get() == KV::Data::KvDisplayUnits::Metric;
    const bool track_list = m_settings.m_export_include_track_list.get();

    // One read lock for the whole export: the folder's name, the cut sheet
    // (whose writer reads under the lock this thread holds) and the audio.
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    lockForReading(lock);
    const auto access = lock.getAccess();
    const juce::String title = access.getProjectDataConst().getMetadataRefConst().getTitle();
    const juce::File folder = KvExportNaming::createExportDirectory(export_path, title);
    KvExportClipReport clips;

    KV::FileHandling::KvCutSheetWriter(cut_sheet_metric, track_list)
        .write(KvExportNaming::newFileInFolder(folder, "Cut Sheet.html"), true, true);

    const auto coding = writerCoding(format);
    {
        const double level = access.getProjectSettingsConst()
                                 .m_layout_settings.m_lathe_settings.m_input_sensitivity.get()
                                 .value();
        KvAudioFileWriter calibration(KvExportNaming::newFileInFolder(folder, "Calibration" + extension),
                                      KV::Audio::KvSampleRateHandler::getSampleRate(), coding);
        calibration.writeCalibrationTone(level, 30.0);
        calibration.finish();
    }

    const bool metric = access.getApplicationSettingsConst().isDisplayUnitsMetric();
    for (const auto& side : access.getProjectDataConst().getSidesRefConst())
    {
        const double rate = KV::Audio::KvSampleRateHandler::getSampleRate();
        auto side_chain = side.getEffectsContainerRefConst().createAudioProcessors();
        KV::SignalProcessing::prepareToPlayAll(side_chain, rate, -1);
        const auto& tracks = side.getTracksRefConst();
        if (merge)
        {
            const juce::StringPairArray metadata =
                includeIssues ? KvBWFMetadataHandler::createTrackAndIssueMarkerMetadata(side, metric)
                              : KvBWFMetadataHandler::createTrackMarkerMetadata(side);
            KvAudioFileWriter writer(
                KvExportNaming::newFileInFolder(folder, KvExportNaming::latheMasterSideName(side.getLabel(), extension)),
                rate, 2, coding, metadata);
            for (const auto& track : tracks)
                writeAll(writer, processTrack(track, side_chain, rate));
            writer.finish();
            clips.add(side.getLabel(), writer, 0);
        }
        else
        {
            std::int64_t side_offset = 0;
            for (int i = 0; i < static_cast<int>(tracks.size()); ++i)
            {
                const auto& track = tracks[static_cast<std::size_t>(i)];
                KvAudioFileWriter writer(
                    KvExportNaming::newFileInFolder(folder, KvExportNaming::latheMasterTrackName(
                                                                side.getLabel(), i, track.getTrackTitle(), extension)),
                    rate, 2, coding, juce::StringPairArray());
                const auto audio = processTrack(track, side_chain, rate);
                writeAll(writer, audio);
                writer.finish();
                clips.add(side.getLabel(), writer, side_offset);
                side_offset += audio.getNumSamples();
            }
        }
        KV::SignalProcessing::releaseResourcesAll(side_chain);
    }
    showExportFinished(folder, title, this, clips.getText());
    return folder;
}
} // namespace KV::UI
