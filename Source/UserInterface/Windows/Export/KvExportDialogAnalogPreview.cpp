/*
 * Shows the settings of the preview export and writes each side's preview buffer to audio files,
 * either one per side or one per track. The page works on its own copy of the settings, which is
 * stored when the user exports. Both ways of writing read the buffer without checking its length,
 * so previewRefusal has to come first: once at the click, to answer at once, and again in the
 * begin step. The steps share one state object that holds the format, the target folder and the
 * clip report.
 */
#include "UserInterface/Windows/Export/KvExportDialogAnalogPreview.h"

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
#include "UserInterface/Windows/Export/KvExportClipReport.h"
#include "UserInterface/Windows/Export/KvExportRun.h"

namespace KV::UI
{
namespace
{
// A preview is for listening, never cut: only samples its file clipped are
// reported; a float file keeps and plays the rest as they are.
void addClipped(KvExportClipReport& clips, const juce::String& label, const KvAudioFileWriter& writer,
                std::int64_t side_offset)
{
    if (!writer.keepsSamplesBeyondFullScale())
        clips.add(label, writer, side_offset);
}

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
    // Merged files are as long as the side's metadata says, track files as long as their tracks,
    // so the larger length counts. With 1000 in the metadata and tracks of 600 and 500 samples,
    // 1100 are needed, and a preview of 1050 is refused.
    std::int64_t tracks = 0;
    for (const auto& track : side.getTracksRefConst())
        tracks += std::max(0, track.getSampleCount());
    needed = std::max(needed, tracks);
    // A side without audio passes even without a preview, as nothing will be read from it.
    if (needed == 0)
        return true;
    // A side out of memory always stored two channels.
    if (side.isGrooveDataInMemory() && side.getPreviewBufferRefConst().getNumChannels() < 2)
        return false;
    return static_cast<std::int64_t>(side.getPreviewSampleCount()) >= needed;
}

// The message refusing the export when a side's preview falls short; empty
// when every side's does not.
juce::String previewRefusal(const KV::ProjectHandling::KvProjectDataAccess& access)
{
    // Gathers every side that falls short, so that one message names them all.
    juce::StringArray refused;
    for (const auto& side : access.getProjectDataConst().getSidesRefConst())
        if (!previewCoversSide(side))
            refused.add(side.getLabel());
    if (refused.isEmpty())
        return {};
    return Text::translateAndReplace(Text::TextIdDialogExportPreviewMissingMessage, {"Side", refused.joinIntoString(", ")});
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
    // The copy comes before updateControls, which builds the controls from m_settings. Registering
    // comes last: if the constructor is left early, the destructor does not run and could not
    // unregister the page.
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
    // Has to be a named object: it lives until the function returns and so spans the filling of
    // both groups. A temporary would be gone before the first control is made.
    KV::Data::KvNotificationChangeInfo scope(KV::Data::KvNotificationAction::ExportDialog_General);

    m_audio_format_group.setGroupTitle(Text::translate(Text::TextIdDialogExportAudioOptionsGroup));
    m_audio_format_group.setHorizontalLayout(false);
    fillAudioFormatGroup(m_audio_format_group, m_settings);

    m_export_group.setGroupTitle(Text::translate(Text::TextIdDialogExportExportOptionsGroup));
    m_export_group.setHorizontalLayout(false);
    // This method can run again on a page already filled; without clearing, each run would add
    // another file control.
    m_export_group.clearControls();
    m_export_group.addControl(
        new KvFileControl(m_settings.m_export_path, Text::translate(Text::TextIdDialogExportSelectExportDirectory)), 0);
}

void KvExportDialogAnalogPreview::resized()
{
    const float m = styleDimension(5);
    const float t = styleDimension(4);
    // Starts from nothing; the width comes from stretching to the right edge. The export group
    // then copies the size of this one, so the order of these calls matters.
    m_audio_format_group.setSize(0, 0);
    KvLayout::relative(this, m_audio_format_group, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, m, t);
    KvLayout::relative(this, m_audio_format_group, KvLayout::AlignRightEdge | KvLayout::Stretch, m, 0);
    KvLayout::relative(m_audio_format_group, m_export_group,
                       KvLayout::AttachBelow | KvLayout::EqualSize | KvLayout::AlignLeftEdge, 0, m);
    layoutButtons();
}

void KvExportDialogAnalogPreview::projectDataItemChanged(KV::Data::KvNotificationData::Ptr)
{
    // The notification's content is not looked at: any registered change leads to the same
    // rebuild, which is scheduled rather than done within the notification.
    scheduleRebuild();
}

KV::Data::KvNotificationProfile::EntryList KvExportDialogAnalogPreview::getNotificationRegistrations()
{
    return audioFormatRegistrations();
}

void KvExportDialogAnalogPreview::onExport()
{
    // Stored before the checks, so the user's choices are kept even when the export is then
    // refused.
    applySettings();
    exportAnalogPreview();
}

void KvExportDialogAnalogPreview::applySettings()
{
    storeSettings(m_settings, &KV::Data::KvExportSettings::m_export_preview_settings);
}

bool KvExportDialogAnalogPreview::exportAnalogPreview()
{
    // Refused at once, before anything starts.
    {
        // The lock lasts only for this block and is released before the run is set up, which gets
        // its access from KvExportRun.
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        lockForReading(lock);
        if (const juce::String refusal = previewRefusal(lock.getAccess()); refusal.isNotEmpty())
        {
            showRefused(refusal, this);
            return false;
        }
    }

    const auto state = copyAudioExport(m_settings);
    KvExportRun::Steps steps;
    steps.begin = [state](const KvExportRun::Access& access)
    {
        // Checked again: the project may have changed since.
        if (const juce::String refusal = previewRefusal(access); refusal.isNotEmpty())
            return refusal;
        beginAudioExport(*state, access);
        return juce::String();
    };
    steps.side = [state](const KvExportRun::Access&, const KV::Data::KvSide& side, int)
    {
        const juce::String extension = extensionOf(state->format);
        // Carries the number of one enumeration over into the other, so the two must give the same
        // codings the same values.
        const auto coding = static_cast<KvAudioFileWriter::AudioFormat>(static_cast<std::int32_t>(state->format));
        const auto& preview = side.getPreviewBufferRefConst();
        if (state->merge)
        {
            const juce::StringPairArray metadata =
                state->include_issues ? KvBWFMetadataHandler::createTrackAndIssueMarkerMetadata(side, state->metric)
                              : KvBWFMetadataHandler::createTrackMarkerMetadata(side);
            KvAudioFileWriter writer(
                KvExportNaming::newFileInFolder(state->folder, KvExportNaming::previewSideName(side.getLabel(), extension)),
                KV::Audio::KvSampleRateHandler::getSampleRate(), 2, coding, metadata);
            // Length from the metadata, not from the buffer: a longer preview is cut off there.
            // previewCoversSide has made sure that it is not shorter.
            writeStretch(writer, preview, 0, side.getMetadataRefConst().m_audio_sample_count.get());
            writer.finish();
            // Asked after finish, when the whole file has been written. A merged file begins with
            // its side, hence the offset 0.
            addClipped(state->clips, side.getLabel(), writer, 0);
            return;
        }
        // Running start of the current track in the side's preview. Tracks of 1000, 500 and 700
        // samples start at 0, 1000 and 1500.
        int start = 0;
        const auto& tracks = side.getTracksRefConst();
        for (int i = 0; i < static_cast<int>(tracks.size()); ++i)
        {
            const auto& track = tracks[static_cast<std::size_t>(i)];
            // Clamped just as in previewCoversSide, so the sum checked there is the end reached
            // here. An empty track still gets its file, and the next one starts at the same place.
            const int count = std::max(0, track.getSampleCount());
            KvAudioFileWriter writer(
                KvExportNaming::newFileInFolder(
                    state->folder, KvExportNaming::previewTrackName(side.getLabel(), i, track.getTrackTitle(), extension)),
                KV::Audio::KvSampleRateHandler::getSampleRate(), 2, coding, juce::StringPairArray());
            // Track files carry no markers, so include_issues matters only for merged ones.
            writeStretch(writer, preview, start, count);
            writer.finish();
            // The start turns a position in the file into one on the side: frame 20 of a track
            // starting at 1000 is reported as 1020. All tracks of a side add to the same entry
            // through its label.
            addClipped(state->clips, side.getLabel(), writer, start);
            start += count;
        }
    };
    // The captured state keeps the clip report alive while its address is in use. The panel handed
    // in is left unused and null is passed on, so the closing message does not depend on this
    // page.
    return startExport(std::move(steps), [state](KvExportPanel*)
                       { showExportFinished(state->folder, state->title, nullptr, &state->clips); });
}
} // namespace KV::UI
