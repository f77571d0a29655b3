/*
 * Drives the lathe master, preview and issue pages of the export dialog from opening to finished
 * files, and checks what lands on disk, what is stored and what the user is told. A test first
 * shapes the project, then opens a page through the dialog's Next, changes the page's own copy of
 * the settings and presses Export. The results are read back by decoding the audio files, listing
 * the folders and counting messages and log lines. The export root, the window and the recorded
 * messages are shared by all steps of a test, so rounds within one test either clean up after
 * themselves or count from a value taken beforehand.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <optional>

#include "Components/FileHandlers/KvAudioFileWriter.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Support/KvLogCapture.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvUIInput.h"
#include "UserInterface/Controls/KvRadioControl.h"
#include "UserInterface/Controls/KvSwitchControl.h"
#include "UserInterface/Windows/Export/KvExportDialogAnalogPreview.h"
#include "UserInterface/Windows/Export/KvExportDialogIssues.h"
#include "UserInterface/Windows/Export/KvExportDialogLatheMaster.h"
#include "Source/Components/FileHandlers/KvFileHandlersTestSupport.h"
#include "Source/UserInterface/Windows/Export/KvExportTestSupport.h"

namespace
{
using KV::Data::KvExportAudioFormat;
using KV::ProjectHandling::AccessType;
using KV::Test::fixtureSample;
using KV::UI::KvExportDialogAnalogPreview;
using KV::UI::KvExportDialogIssues;
using KV::UI::KvExportDialogLatheMaster;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

// The text a refused lock leaves in the log. Tests count its occurrences, so one attempt to lock
// can be told from two.
constexpr const char* try_lock_error = "ErrorCode::Internal::TryLockError (Code:207)";

// Adds page openers, a settings reader and preview data to the shared export fixture. The openers
// point a page's export path at the test's own root, so an export started from them lands where
// the assertions look for it.
class KvExportPanelsTest : public KV::Test::KvExportTest
{
protected:
    // Writes a value of a page's copy as its control would.
    template <class Item, class Value>
    static void set(Item& item, Value value)
    {
        // The scope object must live until the set below has returned, because the set sends a
        // notification and that notification belongs to the export dialog's action.
        KV::Data::KvNotificationChangeInfo scope(KV::Data::KvNotificationAction::ExportDialog_General);
        item.set(value, ChangeOptions::SendNotification, ChangeSource::Setter);
    }

    // Goes through the choice and Next to reach the page, and returns null when that page does not
    // come up. The path is redirected only when the page could load its settings; a page opened
    // while the project data is locked comes back without it, so a test of that case has to store
    // the path beforehand.
    KvExportDialogLatheMaster* openLatheMaster()
    {
        auto& d = openDialog();
        auto* page = next<KvExportDialogLatheMaster>(d.latheMasterButton());
        if (page != nullptr && page->settingsLoaded())
            set(page->settings().m_export_path, m_export_root);
        return page;
    }

    // Unlike the other two openers this one asks nothing about loaded settings: under a busy lock
    // the preview page is not built at all, so the null check covers that case.
    KvExportDialogAnalogPreview* openPreview()
    {
        auto& d = openDialog();
        auto* page = next<KvExportDialogAnalogPreview>(d.previewButton());
        if (page != nullptr)
            set(page->settings().m_export_path, m_export_root);
        return page;
    }

    // Follows the same rule as the lathe master's opener: a page without loaded settings is
    // returned untouched, still usable for pressing Export.
    KvExportDialogIssues* openIssues()
    {
        auto& d = openDialog();
        auto* page = next<KvExportDialogIssues>(d.issuesButton());
        if (page != nullptr && page->settingsLoaded())
            set(page->settings().m_export_path, m_export_root);
        return page;
    }

    // Returns a copy, so the values can be compared after the project access has ended. It reads
    // the application's settings, not a page's copy, which is how tests tell a stored choice from
    // one merely made on a page.
    KV::Data::KvExportSettings storedSettings()
    {
        // Filled inside the lambda and read after it. If the lambda were not run, the result would
        // be default settings.
        std::optional<KV::Data::KvExportSettings> copy;
        editProject([&](const auto& access) { copy.emplace(access.getApplicationSettingsConst().m_export_settings); });
        return copy.value_or(KV::Data::KvExportSettings());
    }

    // The side's preview: a ramp that tells every sample apart.
    void setPreview(const juce::String& label, int samples)
    {
        // A label that matches no side changes nothing, and sides sharing a label would all get
        // the ramp.
        editProject(
            [&](const auto& access)
            {
                for (auto& side : access.getProjectData().getSidesRef())
                    if (side.getLabel() == label)
                    {
                        auto& preview = side.getPreviewBufferRef();
                        preview.setSize(2, samples);
                        // Channel 0 starts at 1/65536 and channel 1 at 5001/65536, so the channels
                        // do not overlap up to 5000 samples and no sample is zero. Small whole
                        // numbers over a power of two are exact in a float, which lets tests
                        // compare with equality instead of a tolerance. With 0 samples the loop
                        // does nothing and the buffer is empty.
                        for (int channel = 0; channel < 2; ++channel)
                            for (int i = 0; i < samples; ++i)
                                preview.setSample(channel, i, static_cast<float>(i + 1 + channel * 5000) / 65536.0f);
                    }
            });
    }

    // Counts exact matches since the fixture began recording, not since the last export. Tests
    // that export repeatedly take the count first and expect one more.
    int messages(const std::string& title) const
    {
        int n = 0;
        for (const auto& question : m_user->questions())
            n += question == "Message:" + title ? 1 : 0;
        return n;
    }

    // Every file below the export root, as paths relative to it.
    juce::StringArray everythingExported() const { return namesIn(m_export_root); }
};

// Merged WAV 32: the cut sheet, the calibration tone and one master per side
// (a side without tracks gives an empty one) holding its tracks one after the
// other through the side's +6 dB and then each track's -12 dB, with one cue
// point per track. Export stores the choices and hides the window.
TEST_F(KvExportPanelsTest, LatheMasterWritesProcessedMergedMastersWithTheirCuePoints)
{
    setTitle("Album");
    // The side's +6 dB and a track's -12 dB add up to -6 dB. Using two different values shows that
    // both stages are applied; leaving either out would give another level.
    makeSides({{"A", {{"Intro", 300, -12.0}, {"Song", 200, -12.0}}, 6.0}, {"B", {}}});
    auto* page = openLatheMaster();
    ASSERT_NE(page, nullptr);
    set(page->settings().m_export_audio_format, KvExportAudioFormat::WAV32);
    ASSERT_TRUE(KV::Test::pressButton(*page, "Export"));
    ASSERT_TRUE(windowGone());

    const juce::File folder = m_export_root.getChildFile("Album");
    EXPECT_EQ(namesIn(folder),
              juce::StringArray({"Calibration.wav", "Cut Sheet.html", "Master - Side A.wav", "Master - Side B.wav"}));
    const auto a = KV::Test::decodeAudioFile(folder.getChildFile("Master - Side A.wav"));
    ASSERT_TRUE(a.opened);
    EXPECT_TRUE(a.floatingPoint);
    EXPECT_EQ(a.numChannels, 2);
    EXPECT_EQ(a.sampleRate, 44100.0);
    // 300 samples of the first track and 200 of the second, with no gap between them.
    ASSERT_EQ(a.length, 500);
    // About 0.501, the factor for the -6 dB that remain after both stages.
    const float gain = std::pow(10.0f, -6.0f / 20.0f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 500; ++i)
        {
            // The second track restarts at its own sample 0: position 300 in the master is
            // compared with sample 0 of fixture 1, position 499 with its sample 199.
            const float expected = i < 300 ? fixtureSample(0, channel, i) : fixtureSample(1, channel, i - 300);
            ASSERT_NEAR(a.samples.getSample(channel, i), expected * gain, 1e-6f) << channel << " " << i;
        }
    EXPECT_EQ(a.metadata.getValue("NumCuePoints", ""), "2");
    EXPECT_EQ(a.metadata.getValue("Cue0Offset", ""), "0");
    // The second marker sits where the second track begins, which is the length of the first.
    EXPECT_EQ(a.metadata.getValue("Cue1Offset", ""), "300");
    EXPECT_EQ(KV::Test::decodeAudioFile(folder.getChildFile("Master - Side B.wav")).length, 0);

    EXPECT_TRUE(folder.getChildFile("Cut Sheet.html").loadFileAsString().contains("Album"));
    EXPECT_EQ(messages("Export Finished"), 1);
    // Checks the application's settings after the window has gone, so the value cannot come from
    // the page.
    EXPECT_EQ(storedSettings().m_export_lathe_master_settings.m_export_audio_format.get(), KvExportAudioFormat::WAV32);
}

// The calibration file: 30 s of 1 kHz at the lathe's input sensitivity on
// both channels, faded in and out over half a second with a Blackman window
// (reference values from the window's formula).
TEST_F(KvExportPanelsTest, LatheMasterCalibrationToneHasItsLengthLevelAndFades)
{
    // The sensitivity is part of the project, not of the page's settings, so it is set before the
    // page opens.
    editProject(
        [](const auto& access)
        {
            access.getProjectSettings().m_layout_settings.m_lathe_settings.m_input_sensitivity.set(
                units::KV::level::pseudo_dB_t(-12.0), ChangeOptions::None, ChangeSource::Setter);
        });
    auto* page = openLatheMaster();
    ASSERT_NE(page, nullptr);
    set(page->settings().m_export_audio_format, KvExportAudioFormat::WAV32);
    ASSERT_TRUE(pressExport(*page));
    ASSERT_EQ(exportFolders().size(), 1);
    const auto tone = KV::Test::decodeAudioFile(exportFolders()[0].getChildFile("Calibration.wav"));
    ASSERT_TRUE(tone.opened);
    // 30 s times 44100 samples per second.
    ASSERT_EQ(tone.length, 1323000);
    EXPECT_TRUE(tone.metadata.getValue("NumCuePoints", "0") == "0");
    const double gain = std::pow(10.0, -12.0 / 20.0);
    // The rising and falling halves of one window spanning a full second, 44100 samples. At index
    // 0 the terms are 0.42 - 0.5 + 0.08 = 0, and the values climb to nearly 1 at indices 22049 and
    // 22050, where the halves meet.
    const auto window = [](int i)
    {
        const double size = 44100.0 - 1.0;
        return 0.42 - 0.5 * std::cos(2.0 * M_PI * i / size) + 0.08 * std::cos(4.0 * M_PI * i / size);
    };
    const auto sine = [](int i) { return std::sin(2.0 * M_PI * 1000.0 * i / 44100.0); };
    const int n = 1323000;
    // The picks straddle the edges of the fades: 22049 is the last sample of the fade-in and 22050
    // the first at full level, while 1300949 is the last one before the fade-out.
    for (const int i : {0, 1, 441, 10000, 22049, 22050, 30000, 661500, 1300949})
        for (int channel = 0; channel < 2; ++channel)
        {
            // The fade-out begins after n - 1 - 22050 = 1300949. For a later sample the distance
            // to the end is counted back from the window's last index, so the final sample, with
            // distance 0, uses window(44099), which is 0 again.
            const double fade = i < 22050 ? window(i) : (i > n - 1 - 22050 ? window(44100 - 1 - (n - 1 - i)) : 1.0);
            EXPECT_NEAR(tone.samples.getSample(channel, i), sine(i) * gain * fade, 1e-6) << i;
        }
    // These lie in the fade-out, from its first sample n - 22050 = 1300950, which uses
    // window(22050), to the very last. The other loop stops just before this range.
    for (const int i : {n - 1, n - 2, n - 500, n - 22050})
        EXPECT_NEAR(tone.samples.getSample(0, i), sine(i) * gain * window(44100 - 1 - (n - 1 - i)), 1e-6) << i;
    // At -100 dB and below the tone is silence.
    const auto silent = KvAudioFileWriter::makeCalibrationTone(44100.0, 2, -100.0, 30.0);
    // Silence still has the full length; the level affects the samples, not their number.
    EXPECT_EQ(silent.getNumSamples(), n);
    EXPECT_EQ(silent.getMagnitude(0, n), 0.0f);
}

// Unmerged: one file per track numbered from 01 with one blank before the
// title, FLAC giving ".flac" everywhere; titles and labels with path parts
// stay inside the export folder; a side without tracks gives no file.
TEST_F(KvExportPanelsTest, LatheMasterPerTrackFilesAreNumberedFromOneAndStayInTheFolder)
{
    // More than 99 tracks are needed to see the number grow from two digits to three: 01, 10, 11
    // and 101 are looked up below.
    std::vector<KV::Test::KvExportTrackSpec> many;
    for (int i = 0; i < 101; ++i)
        many.push_back({"t" + juce::String(i), 4});
    // Path parts are put in a side label and in track titles, and the project title set next
    // carries them too. Side C has no tracks and must add nothing to the file count.
    makeSides({{"A", many}, {"../x", {{"a/b", 4}, {"x/../../y", 4}}}, {"C", {}}});
    setTitle("../../Album");
    auto* page = openLatheMaster();
    ASSERT_NE(page, nullptr);
    set(page->settings().m_export_merge_tracks, false);
    set(page->settings().m_export_audio_format, KvExportAudioFormat::FLAC);
    ASSERT_TRUE(KV::Test::pressButton(*page, "Export"));
    ASSERT_TRUE(windowGone());

    const juce::File folder = m_export_root.getChildFile("Album");
    const auto names = namesIn(folder);
    // The calibration tone and the cut sheet, 101 tracks of side A and 2 of the second side.
    EXPECT_EQ(names.size(), 2 + 101 + 2);
    for (const char* name : {"Calibration.flac", "Cut Sheet.html", "Master - Side A - 01 t0.flac",
                             "Master - Side A - 10 t9.flac", "Master - Side A - 11 t10.flac",
                             "Master - Side A - 101 t100.flac", "Master - Side ..x - 01 ab.flac",
                             "Master - Side ..x - 02 x....y.flac"})
        EXPECT_TRUE(names.contains(name)) << name;
    // The listing of the root holds the export folder itself besides its 105 files. Anything
    // written next to the folder would raise the count.
    EXPECT_EQ(everythingExported().size(), names.size() + 1) << "only the folder and its files";
    // The file number is one above the track's index: file 11 holds track "t10", which is fixture
    // 10.
    const auto decoded = KV::Test::decodeAudioFile(folder.getChildFile("Master - Side A - 11 t10.flac"));
    EXPECT_EQ(decoded.bitsPerSample, 24u);
    ASSERT_EQ(decoded.length, 4);
    // The tolerance is 2 to the power of -23, one step of a 24-bit sample, as FLAC stores whole
    // numbers here.
    EXPECT_NEAR(decoded.samples.getSample(1, 3), fixtureSample(10, 1, 3), 1.0 / 8388608.0);
}

// The include-issues switch is offered for merged WAV only and comes back
// with its value; its stored value decides the issue markers of the merged
// master (a side with one issue: one more cue point).
TEST_F(KvExportPanelsTest, LatheMasterHonoursItsIncludeIssuesSwitchWhereItIsShown)
{
    makeSides({{"A", {{"Intro", 300}}}});
    editProject(
        [](const auto& access)
        {
            // The issue covers samples 10 to 20 of a 300-sample track, so its marker cannot
            // coincide with the track's marker at 0.
            KV::Data::KvIssue issue;
            issue.m_parameter.set(KV::Data::KvAnalysisParameter::Width, ChangeOptions::None, ChangeSource::Setter);
            issue.m_level.set(KV::Data::KvIssueLevel::Error, ChangeOptions::None, ChangeSource::Setter);
            issue.m_start_sample.set(10, ChangeOptions::None, ChangeSource::Setter);
            issue.m_stop_sample.set(20, ChangeOptions::None, ChangeSource::Setter);
            auto& side = access.getProjectData().getSidesRef().front();
            // Issues are kept in lists by parameter, so the key has to agree with the parameter
            // set on the issue itself.
            side.getIssueContainerRef().getIssuesRef()[KV::Data::KvAnalysisParameter::Width].push_back(issue);
        });
    auto* page = openLatheMaster();
    ASSERT_NE(page, nullptr);
    auto& group = page->audioFormatGroup();
    // Merged WAV is the state a new page starts in, and it shows the switch as the third control.
    ASSERT_EQ(group.getNumControls(), 3);

    using FormatControl = KV::UI::KvRadioControl<decltype(page->settings().m_export_audio_format)>;
    auto* format = dynamic_cast<FormatControl*>(group.getControl(0));
    ASSERT_NE(format, nullptr);
    auto* issues = dynamic_cast<KV::UI::KvSwitchControl*>(group.getControl(2));
    ASSERT_NE(issues, nullptr);
    set(page->settings().m_export_include_issues, true);
    KV::Test::clickMouse(*format->button(2)); // FLAC
    // The controls are rebuilt from the message loop, not within the click, so the count has to be
    // awaited.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return group.getNumControls() == 2; }));
    // The format control is fetched from the group again, since the pointer taken earlier may not
    // outlive the rebuild.
    KV::Test::clickMouse(*dynamic_cast<FormatControl*>(group.getControl(0))->button(0)); // WAV 32
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return group.getNumControls() == 3; }));
    // The value was set before the switch disappeared, so it must have been kept while FLAC was
    // chosen.
    EXPECT_TRUE(page->settings().m_export_include_issues.get());

    ASSERT_TRUE(pressExport(*page));
    ASSERT_EQ(exportFolders().size(), 1);
    const auto master = KV::Test::decodeAudioFile(exportFolders()[0].getChildFile("Master - Side A.wav"));
    EXPECT_EQ(master.metadata.getValue("NumCuePoints", ""), "2") << "the track and the issue";

    // Switched off, the same export carries the track marker alone.
    auto* again = openLatheMaster();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->settings().m_export_include_issues.get()) << "stored with the export";
    set(again->settings().m_export_include_issues, false);
    ASSERT_TRUE(pressExport(*again));
    ASSERT_EQ(exportFolders().size(), 2);
    // The second export gets a folder of its own, hence index 1; the first export's master is
    // still in folder 0.
    const auto plain = KV::Test::decodeAudioFile(exportFolders()[1].getChildFile("Master - Side A.wav"));
    EXPECT_EQ(plain.metadata.getValue("NumCuePoints", ""), "1");

    // A rebuild posted by a change leaves a page deleted before it runs alone.
    auto* last = openLatheMaster();
    ASSERT_NE(last, nullptr);
    set(last->settings().m_export_merge_tracks, false);
    // The order matters: the change above has posted its rebuild, the page is then destroyed with
    // the window, and only afterwards is the message delivered. Delivering first would let the
    // rebuild meet a living page.
    delete m_window.getComponent();
    ASSERT_TRUE(KV::Test::deliverPosted());
}

// Unmerged preview: each track's file is its stretch of the side's preview,
// the stretches following each other from sample 0 (a track of 0 samples
// gives an empty file), numbered from 01 with " - " around the number.
// Merged: one file of the side's sample count with its track markers.
TEST_F(KvExportPanelsTest, PreviewStretchesLineUpWithTheTracks)
{
    setTitle("Album");
    makeSides({{"A", {{"a", 100}, {"b", 0}, {"c", 250}}}});
    // 50 samples more than the tracks' 350, so an export that took the whole preview would give a
    // longer file.
    setPreview("A", 400);
    // The unmerged round runs first and gets the folder "Album"; the merged round finds that name
    // taken and gets "Album 2".
    for (const bool merge : {false, true})
    {
        SCOPED_TRACE(merge);
        auto* page = openPreview();
        ASSERT_NE(page, nullptr);
        set(page->settings().m_export_merge_tracks, merge);
        set(page->settings().m_export_audio_format, KvExportAudioFormat::WAV32);
        ASSERT_TRUE(KV::Test::pressButton(*page, "Export"));
        ASSERT_TRUE(windowGone());
    }
    ASSERT_EQ(exportFolders().size(), 2);
    const juce::File unmerged = m_export_root.getChildFile("Album");
    EXPECT_EQ(namesIn(unmerged), juce::StringArray({"Preview - Side A - 01 - a.wav", "Preview - Side A - 02 - b.wav",
                                                     "Preview - Side A - 03 - c.wav"}));
    struct Stretch
    {
        const char* name;
        int start;
        int count;
    };
    // The empty track does not move the next one: both "b" and "c" start at 100.
    for (const Stretch s : {Stretch{"Preview - Side A - 01 - a.wav", 0, 100}, Stretch{"Preview - Side A - 02 - b.wav", 100, 0},
                            Stretch{"Preview - Side A - 03 - c.wav", 100, 250}})
    {
        const auto decoded = KV::Test::decodeAudioFile(unmerged.getChildFile(s.name));
        ASSERT_EQ(decoded.length, s.count) << s.name;
        // WAV 32 keeps the ramp exactly, so each value names the preview position it came from.
        // Sample 0 of "c" on channel 0 must be 101/65536.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < s.count; ++i)
                ASSERT_EQ(decoded.samples.getSample(channel, i),
                          static_cast<float>(s.start + i + 1 + channel * 5000) / 65536.0f)
                    << s.name;
    }
    const auto merged = KV::Test::decodeAudioFile(m_export_root.getChildFile("Album 2").getChildFile("Preview - Side A.wav"));
    ASSERT_EQ(merged.length, 350);
    // The last sample, index 349 on channel 1, is 5350/65536. The preview's own last sample, at
    // index 399, would be 5400/65536.
    EXPECT_EQ(merged.samples.getSample(1, 349), static_cast<float>(350 + 5000) / 65536.0f);
    // The empty track gets a marker as well, although it adds no samples.
    EXPECT_EQ(merged.metadata.getValue("NumCuePoints", ""), "3");
}

// A preview shorter than the side's audio (or none at all) is refused with
// a message before anything is made; nothing reads past its end.
TEST_F(KvExportPanelsTest, PreviewShorterThanTheAudioIsRefused)
{
    makeSides({{"A", {{"a", 100}, {"b", 250}}}, {"B", {{"c", 10}}}});
    // Side B has exactly the preview it needs, so the refusal can come from side A alone.
    setPreview("B", 10);
    // Side A needs 100 + 250 = 350 samples: one case has no preview, the other is short by a
    // single sample.
    for (const int samples : {0, 349})
    {
        SCOPED_TRACE(samples);
        setPreview("A", samples);
        for (const bool merge : {false, true})
        {
            auto* page = openPreview();
            ASSERT_NE(page, nullptr);
            set(page->settings().m_export_merge_tracks, merge);
            // Taken anew in each round because earlier refusals stay in the record.
            const int before = messages("Error");
            ASSERT_TRUE(KV::Test::pressButton(*page, "Export"));
            EXPECT_EQ(messages("Error"), before + 1);
            EXPECT_TRUE(everythingExported().isEmpty());
            EXPECT_NE(m_window, nullptr) << "the dialog stays open";
            // The refused export leaves the window up, so it is removed by hand before the next
            // round opens another.
            delete m_window.getComponent();
        }
    }
}

// Issues as CSV or HTML in a new folder each time; Back stores nothing, a
// successful Export stores the page's choices.
TEST_F(KvExportPanelsTest, IssueReportsAsCsvOrHtmlAndOnlyExportStoresTheChoices)
{
    setTitle("Album");
    auto* page = openIssues();
    ASSERT_NE(page, nullptr);
    set(page->settings().m_export_issue_format, KV::Data::KvExportIssueFormat::Csv);
    set(page->settings().m_issue_sorting, KV::Data::KvIssueSorting::Relevance);
    // Both choices differ from the defaults at this point, so storing them on Back would show in
    // the next two checks.
    ASSERT_TRUE(back(*page));
    EXPECT_EQ(storedSettings().m_export_issue_settings.m_export_issue_format.get(), KV::Data::KvExportIssueFormat::Html);
    EXPECT_EQ(storedSettings().m_export_issue_settings.m_issue_sorting.get(), KV::Data::KvIssueSorting::Timestamp);

    // The dialog is still open on its choice, so the page is reached from there and not through
    // the opener, which would open another dialog. That is why the path is set by hand below. The
    // new page shows HTML again: the abandoned CSV choice went with the old page.
    page = next<KvExportDialogIssues>(m_dialog->issuesButton());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->settings().m_export_issue_format.get(), KV::Data::KvExportIssueFormat::Html);
    set(page->settings().m_export_path, m_export_root);
    set(page->settings().m_export_issue_format, KV::Data::KvExportIssueFormat::Csv);
    ASSERT_TRUE(KV::Test::pressButton(*page, "Export"));
    ASSERT_TRUE(windowGone());
    EXPECT_EQ(storedSettings().m_export_issue_settings.m_export_issue_format.get(), KV::Data::KvExportIssueFormat::Csv);

    // The page starts from the stored CSV choice, so HTML has to be chosen again.
    page = openIssues();
    ASSERT_NE(page, nullptr);
    set(page->settings().m_export_issue_format, KV::Data::KvExportIssueFormat::Html);
    ASSERT_TRUE(KV::Test::pressButton(*page, "Export"));
    ASSERT_TRUE(windowGone());
    // One file per folder shows that the second export did not write into the first one's folder.
    EXPECT_EQ(namesIn(m_export_root.getChildFile("Album")), juce::StringArray({"Issues.csv"}));
    EXPECT_EQ(namesIn(m_export_root.getChildFile("Album 2")), juce::StringArray({"Issues.html"}));
    EXPECT_TRUE(m_export_root.getChildFile("Album").getChildFile("Issues.csv").loadFileAsString().contains("Album;"));
    EXPECT_TRUE(m_export_root.getChildFile("Album 2").getChildFile("Issues.html").loadFileAsString().contains("<html"));
    EXPECT_EQ(messages("Export Finished"), 2);
}

struct BusyRow
{
    const char* name;
    std::function<juce::Component*(KvExportPanelsTest&)> open;
};

// Another thread holds the project data while a page opens or exports:
// the preview page is not built (207); the lathe master and issue pages
// show no controls and never store the record's defaults over the user's
// choices (207 on Export while still busy, the stored choices once free).
// An Export while busy raises 207, writes nothing and leaves the window up.
TEST_F(KvExportPanelsTest, BusyProjectDataWritesAndStoresNothing)
{
    // The choices are stored before any page opens and differ from the defaults, so a page that
    // stored its defaults would be noticed. The path is stored here too, because the openers
    // cannot set it on a page that failed to load.
    editProject(
        [this](const auto& access)
        {
            auto& exports = access.getApplicationSettings().m_export_settings;
            exports.m_export_lathe_master_settings.m_export_audio_format.set(KvExportAudioFormat::FLAC,
                                                                             ChangeOptions::None, ChangeSource::Setter);
            exports.m_export_lathe_master_settings.m_export_path.set(m_export_root, ChangeOptions::None,
                                                                     ChangeSource::Setter);
            exports.m_export_issue_settings.m_export_issue_format.set(KV::Data::KvExportIssueFormat::Csv,
                                                                      ChangeOptions::None, ChangeSource::Setter);
            exports.m_export_issue_settings.m_export_path.set(m_export_root, ChangeOptions::None,
                                                              ChangeSource::Setter);
        });
    KV::Test::KvLogCapture log;
    {
        // The dialog is opened before the lock is taken, so the failure counted below comes from
        // Next.
        auto& d = openDialog();
        KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        EXPECT_EQ(next<KvExportDialogAnalogPreview>(d.previewButton()), nullptr);
        EXPECT_EQ(log.count(try_lock_error), 1);
        EXPECT_TRUE(d.nextButton().isShowing()) << "the choice stays";
    }
    delete m_window.getComponent();

    for (const bool lathe : {true, false})
    {
        SCOPED_TRACE(lathe);
        // The log keeps what earlier rounds wrote, so each round counts from here.
        const int errors = log.count(try_lock_error);
        // Declared outside the block because the same page is used again once the lock holder has
        // gone.
        KV::UI::KvExportPanel* page = nullptr;
        {
            KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
            ASSERT_TRUE(writer.isHeld());
            page = lathe ? static_cast<KV::UI::KvExportPanel*>(openLatheMaster())
                         : static_cast<KV::UI::KvExportPanel*>(openIssues());
            ASSERT_NE(page, nullptr);
            // Without loaded settings there is nothing for the controls to show, so the groups
            // must be empty.
            for (auto* child : page->getChildren())
            {
                if (auto* group = dynamic_cast<KV::UI::KvControlGroup*>(child))
                {
                    EXPECT_EQ(group->getNumControls(), 0);
                }
            }
            ASSERT_TRUE(KV::Test::pressButton(*page, "Export"));
            // One more than before the page was opened: opening the lathe master or issue page
            // under the lock logs nothing, and the single error belongs to Export.
            EXPECT_EQ(log.count(try_lock_error), errors + 1);
            EXPECT_TRUE(everythingExported().isEmpty());
            EXPECT_NE(m_window, nullptr);
        }
        // The lock is free now, and the same page exports with the stored choices although it was
        // opened without them.
        ASSERT_TRUE(KV::Test::pressButton(*page, "Export"));
        ASSERT_TRUE(windowGone());
        // Both formats are checked in both rounds, so exporting from one page must not disturb
        // what is stored for the other.
        EXPECT_EQ(storedSettings().m_export_lathe_master_settings.m_export_audio_format.get(), KvExportAudioFormat::FLAC);
        EXPECT_EQ(storedSettings().m_export_issue_settings.m_export_issue_format.get(),
                  KV::Data::KvExportIssueFormat::Csv);
        ASSERT_EQ(exportFolders().size(), 1);
        EXPECT_TRUE(namesIn(exportFolders()[0]).contains(lathe ? "Calibration.flac" : "Issues.csv"));
        // The next round expects an empty root while busy and exactly one folder afterwards.
        exportFolders()[0].deleteRecursively();
    }

    // Opened while free, exported while busy.
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        const int errors = log.count(try_lock_error);
        // The preview takes part here as well: opened while the lock is free, its page is built
        // like the others.
        juce::Component* page = kind == 0   ? static_cast<juce::Component*>(openLatheMaster())
                                : kind == 1 ? static_cast<juce::Component*>(openPreview())
                                            : static_cast<juce::Component*>(openIssues());
        ASSERT_NE(page, nullptr);
        {
            // Held just around the key moment, so the page has loaded its settings and the failure
            // comes from the export itself.
            KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
            ASSERT_TRUE(writer.isHeld());
            ASSERT_TRUE(KV::Test::pressButton(*page, "Export"));
        }
        EXPECT_EQ(log.count(try_lock_error), errors + 1);
        EXPECT_TRUE(everythingExported().isEmpty());
        EXPECT_NE(m_window, nullptr);
        delete m_window.getComponent();
    }
}

// A write that fails half-way raises the file-write error: no file appears
// under its final name, no completion is shown and the window stays.
TEST_F(KvExportPanelsTest, AWriteFailingHalfWayLeavesNoFileUnderItsName)
{
    // The calibration tone (about 7.9 MB in WAV 24) fits below the second
    // limit, the master (12 MB) does not.
    makeSides({{"A", {{"Intro", 2000000}}}});
    // The calibration tone has 1323000 samples of 2 channels and 3 bytes, 7938000 bytes in all;
    // the master has 2000000 samples, or 12000000 bytes. The limit of 9000000 lies between them,
    // while 100 is too small for either.
    for (const std::int64_t limit : {std::int64_t{100}, std::int64_t{9000000}})
    {
        SCOPED_TRACE(limit);
        auto* page = openLatheMaster();
        ASSERT_NE(page, nullptr);
        set(page->settings().m_export_audio_format, KvExportAudioFormat::WAV24);
        KV::Test::KvLogCapture log;
        // The limit belongs to the writer class and not to one file, so it is set right before the
        // export and reset to -1 right after it, before the results are examined.
        KvSafeFileWriter::setWriteLimitForTesting(limit);
        ASSERT_TRUE(pressExport(*page));
        KvSafeFileWriter::setWriteLimitForTesting(-1);
        EXPECT_EQ(log.count("(Code:54)"), 1);
        // The folder is made before the write fails and stays behind.
        ASSERT_EQ(exportFolders().size(), 1);
        const auto names = namesIn(exportFolders()[0]);
        EXPECT_FALSE(names.contains("Master - Side A.wav"));
        // Files completed before the failure may remain, depending on the limit, so the check
        // allows these two names without demanding them.
        for (const auto& name : names)
            EXPECT_TRUE(name == "Cut Sheet.html" || name == "Calibration.wav") << name;
        // Compared with 0 in both rounds, since no export in this test completes.
        EXPECT_EQ(messages("Export Finished"), 0);
        EXPECT_NE(m_window, nullptr);
        delete m_window.getComponent();
        exportFolders()[0].deleteRecursively();
    }
}
} // namespace
