#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <string>

#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Support/UI/KvUIInput.h"
#include "UserInterface/Windows/Export/KvExportDialogAnalogPreview.h"
#include "UserInterface/Windows/Export/KvExportDialogLatheMaster.h"
#include "Source/Components/FileHandlers/KvFileHandlersTestSupport.h"
#include "Source/UserInterface/Windows/Export/KvExportTestSupport.h"

namespace
{
using KV::Data::KvExportAudioFormat;
using KV::UI::KvExportDialogAnalogPreview;
using KV::UI::KvExportDialogLatheMaster;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

const std::string finished = "Message:Export Finished";
const std::string clipped_title = "Message:Export Finished \xe2\x80\x93 Samples Clipped";
const std::string kept_title = "Message:Export Finished \xe2\x80\x93 Samples Beyond Full Scale";

// Side B's second track: 0.5 everywhere but three peaks, one second and a
// half into the side at 44.1 kHz (track 1 is one second long).
constexpr int song_start = 44100;
constexpr int peak_at = 22050;
constexpr int second_peak_at = 30000;
constexpr double song_gain_db = 2.4;

class KvExportWarningsTest : public KV::Test::KvExportTest
{
protected:
    template <class Item, class Value>
    static void set(Item& item, Value value)
    {
        KV::Data::KvNotificationChangeInfo scope(KV::Data::KvNotificationAction::ExportDialog_General);
        item.set(value, ChangeOptions::SendNotification, ChangeSource::Setter);
    }

    // Side A peaks below full scale; side B's song reaches 0.95 before its
    // +2.4 dB gain.
    void makeClippingProject()
    {
        makeSides({{"A", {{"Quiet", 1000}}}, {"B", {{"Intro", song_start}, {"Song", 44100, song_gain_db}}}});
        editProject(
            [](const auto& access)
            {
                auto& song = access.getProjectData().getSidesRef()[1].getTracksRef()[1];
                auto& audio = song.getAudioBufferRef();
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < audio.getNumSamples(); ++i)
                        audio.setSample(channel, i, 0.5f);
                audio.setSample(0, peak_at, 0.9f);
                audio.setSample(1, peak_at, -0.9f);
                audio.setSample(0, second_peak_at, 0.95f);
            });
    }

    // The samples of the fixture beyond full scale after the gain, counted
    // here on their own.
    static int referenceClipCount()
    {
        const double gain = std::pow(10.0, song_gain_db / 20.0);
        int count = 0;
        for (const double peak : {0.9, 0.9, 0.95, 0.5})
            count += std::fabs(peak * gain) > 1.0 ? 1 : 0;
        return count;
    }
};

struct ClipCase
{
    const char* name;
    KvExportAudioFormat format;
    bool merge;
    const char* says;
    // The message box's title: clipped, or kept by the float coding.
    const std::string& title;
};

// A lathe master exported through the dialog says how many samples lay
// beyond full scale and where (side and time on the side), merged or one file
// a track: the fixed-point codings clipped them; the float coding keeps them,
// but the lathe's converter will clip them, so it says that. The audio is
// written as it is, the clipped samples at full scale.
TEST_F(KvExportWarningsTest, AClippingMasterIsReportedWithCountSideAndTime)
{
    const ClipCase cases[] = {
        {"wav24_merged", KvExportAudioFormat::WAV24, true, "3 samples lay beyond full scale and were clipped",
         clipped_title},
        {"flac_per_track", KvExportAudioFormat::FLAC, false, "3 samples lay beyond full scale and were clipped",
         clipped_title},
        {"wav32_merged", KvExportAudioFormat::WAV32, true,
         "3 samples lie beyond full scale. The 32-bit float files keep them as they are, but any conversion to "
         "integer samples, the lathe's converter included, will clip them.",
         kept_title},
        {"wav32_per_track", KvExportAudioFormat::WAV32, false, "3 samples lie beyond full scale.", kept_title},
    };
    ASSERT_EQ(referenceClipCount(), 3);
    makeClippingProject();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        setTitle(c.name);
        const int titled_before = count(c.title);
        const int finished_before = count(finished);
        auto* page = [this] {
            auto& d = openDialog();
            return next<KvExportDialogLatheMaster>(d.latheMasterButton());
        }();
        ASSERT_NE(page, nullptr);
        set(page->settings().m_export_path, m_export_root);
        set(page->settings().m_export_audio_format, c.format);
        set(page->settings().m_export_merge_tracks, c.merge);
        ASSERT_TRUE(KV::Test::pressButton(*page, "Export"));
        ASSERT_TRUE(windowGone());

        EXPECT_EQ(count(c.title), titled_before + 1);
        EXPECT_EQ(count(finished), finished_before);
        const std::string message = lastMessage();
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        // 44100 + 22050 frames into side B.
        EXPECT_NE(message.find("\nSide B: 3 samples, the first at 00:01.500"), std::string::npos) << message;
        EXPECT_EQ(message.find("Side A"), std::string::npos) << message;

        // Never changed behind the user's back: the master holds the gain as
        // it is, clipped only where the coding has no room.
        const juce::File folder = m_export_root.getChildFile(c.name);
        const juce::String name = c.merge ? "Master - Side B" : "Master - Side B - 02 Song";
        const juce::String extension = c.format == KvExportAudioFormat::FLAC ? ".flac" : ".wav";
        const auto decoded = KV::Test::decodeAudioFile(folder.getChildFile(name + extension));
        ASSERT_TRUE(decoded.opened);
        const int offset = c.merge ? song_start : 0;
        const double gain = std::pow(10.0, song_gain_db / 20.0);
        EXPECT_NEAR(decoded.samples.getSample(0, offset + 10), 0.5 * gain, 1e-5);
        const double top = c.format == KvExportAudioFormat::WAV32 ? 0.95 * gain : 8388607.0 / 8388608.0;
        EXPECT_NEAR(decoded.samples.getSample(0, offset + second_peak_at), top, 1e-5);
    }
}

// The analog preview written as FLAC clips too, and says so; written as
// 32-bit float it keeps the sample and says nothing: a preview is for
// listening, never cut.
TEST_F(KvExportWarningsTest, AClippingPreviewIsReportedAFloatPreviewIsNot)
{
    makeSides({{"A", {{"One", 1000}}}});
    editProject(
        [](const auto& access)
        {
            auto& preview = access.getProjectData().getSidesRef()[0].getPreviewBufferRef();
            preview.setSize(2, 1000);
            preview.clear();
            preview.setSample(1, 441, -1.25f);
        });
    const struct
    {
        const char* title;
        KvExportAudioFormat format;
        bool reported;
    } cases[] = {{"Preview", KvExportAudioFormat::FLAC, true}, {"Float Preview", KvExportAudioFormat::WAV32, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        setTitle(c.title);
        const int clipped_before = count(clipped_title);
        const int finished_before = count(finished);
        auto& d = openDialog();
        auto* page = next<KvExportDialogAnalogPreview>(d.previewButton());
        ASSERT_NE(page, nullptr);
        set(page->settings().m_export_path, m_export_root);
        set(page->settings().m_export_audio_format, c.format);
        set(page->settings().m_export_merge_tracks, false);
        ASSERT_TRUE(KV::Test::pressButton(*page, "Export"));
        ASSERT_TRUE(windowGone());
        EXPECT_EQ(count(clipped_title), clipped_before + (c.reported ? 1 : 0));
        EXPECT_EQ(count(finished), finished_before + (c.reported ? 0 : 1));
        if (c.reported)
        {
            EXPECT_NE(lastMessage().find("\nSide A: 1 samples, the first at 00:00.010"), std::string::npos)
                << lastMessage();
        }
    }
}

// A title with a "/" names one folder directly in the export path, and the
// finished message names the folder the title became.
TEST_F(KvExportWarningsTest, ATitleWithASlashBecomesOneFolderAndIsNamed)
{
    const juce::String title = juce::String::fromUTF8("Vol 2 \xe2\x9c\x93 \xe6\x97\xa5\xe6\x9c\xac/test");
    const juce::String folder_name = juce::String::fromUTF8("Vol 2 \xe2\x9c\x93 \xe6\x97\xa5\xe6\x9c\xac-test");
    makeSides({{"A", {{"One", 100}}}});
    setTitle(title);
    auto& d = openDialog();
    auto* page = next<KvExportDialogLatheMaster>(d.latheMasterButton());
    ASSERT_NE(page, nullptr);
    set(page->settings().m_export_path, m_export_root);
    ASSERT_TRUE(KV::Test::pressButton(*page, "Export"));
    ASSERT_TRUE(windowGone());

    const auto folders = exportFolders();
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders[0].getFileName(), folder_name);
    EXPECT_TRUE(folders[0].getChildFile("Cut Sheet.html").existsAsFile());
    EXPECT_EQ(folders[0].findChildFiles(juce::File::findDirectories, false).size(), 0) << "nothing nested";
    EXPECT_EQ(count(finished), 1);
    const juce::String message = juce::String::fromUTF8(lastMessage().c_str());
    EXPECT_TRUE(message.contains("the folder is named:\n" + folder_name)) << lastMessage();
}
} // namespace
