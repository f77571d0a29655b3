#include "UserInterface/Windows/Export/KvExportDialogAnalogPreview.h"
#include "UserInterface/Windows/Export/KvExportClipReport.h"

#include "Components/FileHandlers/KvAudioFileWriter.h"
#include "Components/FileHandlers/KvBWFMetadataHandler.h"
#include "Components/FileHandlers/KvExportNaming.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Controls/KvFileControl.h"
#include "UserInterface/Controls/KvRadioControl.h"
#include "UserInterface/Controls/KvSwitchControl.h"

namespace KV::UI
{
namespace
{
namespace Text = KV::Resources;
using KV::Data::KvExportAudioFormat;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;

// The preview must hold every sample the side's tracks cover, in two
// channels: nothing is read past its end.
bool previewCoversSide(const KV::Data::KvSide& side)
{
    // Sizes only: a side that is out of memory is not brought back to be checked.
    std::int64_t needed = std::max<std::int64_t>(0, side.getMetadataRefConst().m_audio_sample_count.get());
    std::int64_t tracks = 0;
    for (const auto& track : side.getTracksRefConst())
        tracks += std::max(0, track.getSampleCount());
    needed = std::max(needed, tracks);
    if (needed == 0)
        return true;
    // A side out of memory always stored two channels.
    if (side.isGrooveDataInMemory() && side.getPreviewBufferRefConst().getNumChannels() < 2)
        return false;
    return static_cast<std::int64_t>(side.getPreviewSampleCount()) >= needed;
}

void writeStretch(KvAudioFileWriter& writer, const juce::AudioBuffer<float>& preview, int start, int count)
{
    // A count below 1 would mean the whole buffer.
    if (count > 0)
        writer.write(preview, start, count);
}
} // namespace

KvExportDialogAnalogPreview::KvExportDialogAnalogPreview()
{
    addAndMakeVisible(m_audio_format_group);
    addAndMakeVisible(m_export_group);
    if (!copyStoredSettings(m_settings, &KV::Data::KvExportSettings::m_export_preview_settings))
        raiseBusy(KV_SOURCE_LOCATION);
    updateControls();
    registerForNotifications();
}

KvExportDialogAnalogPreview::~KvExportDialogAnalogPreview()
{
    unregisterFromNotifications();
}

bool KvExportDialogAnalogPreview::includeIssuesOffered() const
{
    return KvExportPanel::includeIssuesOffered(m_settings);
}

void KvExportDialogAnalogPreview::updateControls()
{
    KV::Data::KvNotificationChangeInfo scope(KV::Data::KvNotificationAction::ExportDialog_General);

    m_audio_format_group.setGroupTitle(Text::translate(Text::TextIdDialogExportAudioOptionsGroup));
    m_audio_format_group.setHorizontalLayout(false);
    fillAudioFormatGroup(m_audio_format_group, m_settings);

    m_export_group.setGroupTitle(Text::translate(Text::TextIdDialogExportExportOptionsGroup));
    m_export_group.setHorizontalLayout(false);
    m_export_group.clearControls();
    m_export_group.addControl(
        new KvFileControl(m_settings.m_export_path, Text::translate(Text::TextIdDialogExportSelectExportDirectory)), 0);
}

void KvExportDialogAnalogPreview::resized()
{
    const float m = styleDimension(5);
    const float t = styleDimension(4);
    m_audio_format_group.setSize(0, 0);
    KvLayout::relative(this, m_audio_format_group, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, m, t);
    KvLayout::relative(this, m_audio_format_group, KvLayout::AlignRightEdge | KvLayout::Stretch, m, 0);
    KvLayout::relative(m_audio_format_group, m_export_group,
                       KvLayout::AttachBelow | KvLayout::EqualSize | KvLayout::AlignLeftEdge, 0, m);
    layoutButtons();
}

void KvExportDialogAnalogPreview::projectDataItemChanged(KV::Data::KvNotificationData::Ptr)
{
    scheduleRebuild();
}

KV::Data::KvNotificationProfile::EntryList KvExportDialogAnalogPreview::getNotificationRegistrations()
{
    return audioFormatRegistrations();
}

void KvExportDialogAnalogPreview::onExport()
{
    applySettings();
    if (exportAnalogPreview() != juce::File())
        closeDialogWindow();
}

void KvExportDialogAnalogPreview::applySettings()
{
    storeSettings(m_settings, &KV::Data::KvExportSettings::m_export_preview_settings);
}

juce::File KvExportDialogAnalogPreview::exportAnalogPreview()
{
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    lockForReading(lock);
    const auto access = lock.getAccess();
    const auto& sides = access.getProjectDataConst().getSidesRefConst();

    juce::StringArray refused;
    for (const auto& side : sides)
        if (!previewCoversSide(side))
            refused.add(side.getLabel());
    if (!refused.isEmpty())
    {
        showRefused(Text::translateAndReplace(Text::TextIdDialogExportPreviewMissingMessage,
                                              {"Side", refused.joinIntoString(", ")}),
                    this);
        return {};
    }

    const bool merge = m_settings.m_export_merge_tracks.get();
    const bool issues = m_settings.m_export_include_issues.get();
    const KvExportAudioFormat format = m_settings.m_export_audio_format.get();
    const juce::String extension = extensionOf(format);
    const auto coding = static_cast<KvAudioFileWriter::AudioFormat>(static_cast<std::int32_t>(format));
    const juce::String title = access.getProjectDataConst().getMetadataRefConst().getTitle();
    const juce::File folder = KvExportNaming::createExportDirectory(m_settings.m_export_path.get(), title);
    KvExportClipReport clips;

    const bool metric = access.getApplicationSettingsConst().isDisplayUnitsMetric();
    for (const auto& side : sides)
    {
        const auto& preview = side.getPreviewBufferRefConst();
        if (merge)
        {
            const juce::StringPairArray metadata = issues
                                                       ? KvBWFMetadataHandler::createTrackAndIssueMarkerMetadata(side, metric)
                                                       : KvBWFMetadataHandler::createTrackMarkerMetadata(side);
            KvAudioFileWriter writer(
                KvExportNaming::newFileInFolder(folder, KvExportNaming::previewSideName(side.getLabel(), extension)),
                KV::Audio::KvSampleRateHandler::getSampleRate(), 2, coding, metadata);
            writeStretch(writer, preview, 0, side.getMetadataRefConst().m_audio_sample_count.get());
            writer.finish();
            clips.add(side.getLabel(), writer, 0);
            continue;
        }
        int start = 0;
        const auto& tracks = side.getTracksRefConst();
        for (int i = 0; i < static_cast<int>(tracks.size()); ++i)
        {
            const auto& track = tracks[static_cast<std::size_t>(i)];
            const int count = std::max(0, track.getSampleCount());
            KvAudioFileWriter writer(
                KvExportNaming::newFileInFolder(
                    folder, KvExportNaming::previewTrackName(side.getLabel(), i, track.getTrackTitle(), extension)),
                KV::Audio::KvSampleRateHandler::getSampleRate(), 2, coding, juce::StringPairArray());
            writeStretch(writer, preview, start, count);
            writer.finish();
            clips.add(side.getLabel(), writer, start);
            start += count;
        }
    }
    showExportFinished(folder, title, nullptr, clips.getText());
    return folder;
}
} // namespace KV::UI
