#include <gtest/gtest.h>

#include <sys/stat.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Components/ProjectData/Sides/KvSideMemoryBudget.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Components/ProjectHandling/KvProjectHandler.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/StateMachine/KvEvent.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Support/KvEnvironmentOverride.h"
#include "Support/UI/KvUIInput.h"
#include "Utilities/FinalAction.h"
#include "UserInterface/Windows/Export/KvExportDialogAnalogPreview.h"
#include "UserInterface/Windows/Export/KvExportDialogLatheMaster.h"
#include "UserInterface/Windows/Export/KvExportRun.h"
#include "Source/Components/FileHandlers/KvAudioFixtureWriter.h"
#include "Source/Components/FileHandlers/ProjectFiles/KvMasterFileDamages.h"
#include "Source/Components/ProjectHandling/KvAnnouncedMessages.h"
#include "Source/UserInterface/Sections/Tracks/KvTracksTestSupport.h"
#include "Source/UserInterface/Windows/Export/KvExportTestSupport.h"

namespace
{
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataAccess;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
using KV::ProjectHandling::ProjectStateFlags;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

constexpr int memory_track_samples = 3000;
constexpr int memory_groove_samples = 2000;
const juce::StringArray memory_labels{"A", "B", "C"};

// A side's sample on the channel, distinct per side: the groove's, the
// preview's and the master file's.
float memorySample(int side, int channel, int i)
{
    return static_cast<float>(std::sin(0.013 * (i + 1) * (channel + 1) + side)) * 0.25f;
}

// Three sides of one track each, read from its master file as a project's
// tracks are (so that the audio can leave memory too), each with a groove and
// a preview of its own; side A is current and the groove up to date.
class KvExportSideMemoryTest : public KV::Test::KvExportTest
{
protected:
    KvExportSideMemoryTest()
    {
        startNewProject();
        makeProject();
        projectState().addFlag(ProjectStateFlags::HasGrooveData);
        projectState().removeFlag(ProjectStateFlags::GrooveNeedsUpdate);
    }

    ~KvExportSideMemoryTest() override { KV::UI::KvExportRun::setSideHookForTesting({}); }

    // A project of its own, with the working folder its sides go out to. Its
    // announcements go to the main window's sections, which are not built:
    // until it rests they may find no receiver.
    static void startNewProject()
    {
        KV::Messaging::KvMessageHandler::setFlags(1);
        const auto required = Orlisk::Lib::Util::finally([] { KV::Messaging::KvMessageHandler::setFlags(0); });
        ASSERT_TRUE(KV::Test::waitForDiscLayout());
        KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEvent<StateMachineClient::EventId::NewProject>>();
        const int sent = KV::StateMachine::KvPoster::m_last_async_event_sent_id.load();
        auto* machine = InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>();
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([machine, sent] { return machine->getLastProcessedEventSendId() >= sent; }));
        ASSERT_TRUE(KV::Test::waitForDiscLayout());
        ASSERT_TRUE(KV::Test::deliverPosted());
        ASSERT_NE(sideDataFolder(), juce::File());
    }

    static juce::File sideDataFolder()
    {
        return InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectHandler>()->getSideDataFolder();
    }

    // Locks as the program's workers do, off the message thread.
    static void withLock(AccessType type, const std::function<void(const KvProjectDataAccess&)>& work)
    {
        KV::Test::runOnWorker(
            [&]
            {
                KvProjectDataLock lock(type == AccessType::Write ? LockFlags::AccessWrite : LockFlags::AccessRead,
                                       KV_SOURCE_LOCATION);
                ASSERT_TRUE(lock.isLocked());
                work(lock.getAccess());
            });
    }

    // The master files go into the working folder as adding a track puts them there.
    static void addMasterFile(const juce::File& source, const juce::String& name)
    {
        auto* handler = dynamic_cast<KV::ProjectHandling::KvProjectHandler*>(
            InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectHandler>());
        ASSERT_NE(handler, nullptr);
        handler->addFileForTesting(source, name);
    }

    void makeProject()
    {
        const juce::File sources = m_components.home().getChildFile("sources");
        sources.createDirectory();
        for (int s = 0; s < memory_labels.size(); ++s)
        {
            juce::AudioBuffer<float> audio(2, memory_track_samples);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < memory_track_samples; ++i)
                    audio.setSample(channel, i, memorySample(s, channel, i));
            juce::WavAudioFormat wav;
            const juce::File source = sources.getChildFile("master" + juce::String(s) + ".wav");
            ASSERT_TRUE(KV::Test::writeAudioWithJuce(wav, source, audio, 44100.0, 32));
            addMasterFile(source, "master" + juce::String(s));
        }
        withLock(AccessType::Write,
                 [](const KvProjectDataAccess& access)
                 {
                     auto& sides = access.getProjectData().getSidesRef();
                     sides.clear();
                     for (int s = 0; s < memory_labels.size(); ++s)
                     {
                         auto& side = sides.emplace_back();
                         side.setLabel(memory_labels[s]);
                         side.addTrack(KV::Data::KvTrack("master" + juce::String(s), "Track " + juce::String(s + 1), 0,
                                                         memory_track_samples))
                             .readMasterFile();
                         KV::Data::KvGrooveBuffer groove(memory_groove_samples);
                         groove.start_radius = 146.0f;
                         groove.samples_per_revolution = 100;
                         groove.sample_rate = 96000.0;
                         for (int c = 0; c < KV::Data::KvGrooveBuffer::kNumChannels; ++c)
                             for (int i = 0; i < memory_groove_samples; ++i)
                                 groove.setSample(c, i, memorySample(s, c, i) * 0.01f);
                         groove.processRadius(0, memory_groove_samples);
                         side.getGrooveBufferRef() = groove;
                         auto& preview = side.getPreviewBufferRef();
                         preview.setSize(2, memory_track_samples);
                         for (int channel = 0; channel < 2; ++channel)
                             for (int i = 0; i < memory_track_samples; ++i)
                                 preview.setSample(channel, i, memorySample(s, channel + 2, i));
                     }
                     access.setCurrentSideIndex(0);
                 });
    }

    // Bytes one side holds in memory (all are alike).
    static std::int64_t sideBytes()
    {
        std::int64_t bytes = 0;
        withLock(AccessType::Read, [&bytes](const KvProjectDataAccess& access)
                 { bytes = access.getProjectDataConst().getSideRefConst(0).getUsedMemorySize(); });
        return bytes;
    }

    // Sends the sides' groove, preview and audio to the working folder.
    static void sendOut(const std::vector<int>& sides)
    {
        withLock(AccessType::Write, [&sides](const KvProjectDataAccess& access)
                 { access.getProjectData().releaseSides(sides, sideDataFolder()); });
    }

    // Which sides hold groove, preview and audio in memory.
    static std::vector<bool> inMemory(const KV::Data::KvProjectData& data)
    {
        std::vector<bool> flags;
        for (const auto& side : data.getSidesRefConst())
            flags.push_back(side.isDataInMemory());
        return flags;
    }
    static std::vector<bool> inMemory()
    {
        std::vector<bool> flags;
        withLock(AccessType::Read, [&flags](const KvProjectDataAccess& access) { flags = inMemory(access.getProjectDataConst()); });
        return flags;
    }

    static juce::File dataFileOf(int side)
    {
        juce::String name;
        withLock(AccessType::Read, [&name, side](const KvProjectDataAccess& access)
                 { name = "side-" + access.getProjectDataConst().getSideRefConst(side).getUuid().toString() + ".data"; });
        return sideDataFolder().getChildFile(name);
    }

    template <class Item, class Value>
    static void set(Item& item, Value value)
    {
        KV::Data::KvNotificationChangeInfo scope(KV::Data::KvNotificationAction::ExportDialog_General);
        item.set(value, ChangeOptions::SendNotification, ChangeSource::Setter);
    }

    // Every file below the folder, name and bytes, is the same below the other.
    static void expectSameFiles(const juce::File& expected, const juce::File& actual)
    {
        const auto names = namesIn(expected);
        ASSERT_FALSE(names.isEmpty());
        EXPECT_EQ(namesIn(actual), names);
        for (const auto& name : names)
        {
            const juce::File file = expected.getChildFile(name);
            if (file.existsAsFile())
            {
                EXPECT_TRUE(file.hasIdenticalContentTo(actual.getChildFile(name))) << name;
            }
        }
    }

public:
    // Each export through the dialog into the folder, waiting for its end;
    // false when it did not start or end.
    bool exportGrooves(const juce::File& root)
    {
        root.createDirectory();
        m_chosen = root.getChildFile("Mix.grv");
        m_user->answerReplaceFiles(true);
        auto& d = openDialog();
        return d.exportVantrelMaster() && exportEnds(&d.nextButton());
    }
    bool exportPreview(const juce::File& root)
    {
        return exportPage<KV::UI::KvExportDialogAnalogPreview>(&KV::UI::KvExportDialog::previewButton, root);
    }
    bool exportLatheMaster(const juce::File& root)
    {
        return exportPage<KV::UI::KvExportDialogLatheMaster>(&KV::UI::KvExportDialog::latheMasterButton, root);
    }

private:
    template <class Page>
    bool exportPage(KV::UI::KvToggleButton& (KV::UI::KvExportDialog::*choice)(), const juce::File& root)
    {
        root.createDirectory();
        auto& d = openDialog();
        auto* page = next<Page>((d.*choice)());
        if (page == nullptr)
            return false;
        set(page->settings().m_export_path, root);
        set(page->settings().m_export_audio_format, KV::Data::KvExportAudioFormat::WAV32);
        return pressExport(*page);
    }
};

struct MemoryExport
{
    const char* name;
    bool (KvExportSideMemoryTest::*run)(const juce::File&);
};

const MemoryExport memory_exports[] = {{"groove files", &KvExportSideMemoryTest::exportGrooves},
                                       {"analog preview", &KvExportSideMemoryTest::exportPreview},
                                       {"lathe master", &KvExportSideMemoryTest::exportLatheMaster}};

struct Budget
{
    int sides;
    // Which sides are in memory after the export.
    std::vector<bool> after;
};

// Sides B and C out of memory are brought back on the export's worker thread
// and written byte for byte as they were while in memory, by each export;
// the message thread reads no data file (a failed check would fail the test).
// The side being written comes back once the budget has made room for it: the
// export never holds more than the current side and the one it writes when the
// budget holds two sides, nor more after it ends than the budget holds.
// The status bar tells the loads and the export's progress.
TEST_F(KvExportSideMemoryTest, SidesOutOfMemoryAreWrittenOnAWorkerThreadAsTheyWereWithinTheBudget)
{
    const std::int64_t side_bytes = sideBytes();
    ASSERT_GT(side_bytes, 0);

    // One side: nothing can leave for the side written but the one written
    // before it (side A is current), and at the end that one leaves too.
    const Budget budgets[] = {{2, {true, false, true}}, {1, {true, false, false}}};
    // Before each side is written: only the current side and that one.
    const std::vector<std::vector<bool>> while_written{{true, false, false}, {true, true, false}, {true, false, true}};

    std::mutex mutex;
    std::vector<std::vector<bool>> seen;
    KV::UI::KvExportRun::setSideHookForTesting(
        [&](const KV::UI::KvExportRun::Access& access, int)
        {
            std::lock_guard lock(mutex);
            seen.push_back(inMemory(access.getProjectDataConst()));
        });

    int finished = 0;
    for (const auto& kind : memory_exports)
    {
        SCOPED_TRACE(kind.name);
        makeProject();
        ASSERT_EQ(inMemory(), (std::vector<bool>{true, true, true}));
        const juce::File reference = m_export_root.getChildFile(juce::String(kind.name) + " in memory");
        ASSERT_TRUE((this->*kind.run)(reference));
        EXPECT_EQ(count("Message:Export Finished"), ++finished);
        for (const auto& budget : budgets)
        {
            SCOPED_TRACE(budget.sides);
            sendOut({1, 2});
            ASSERT_EQ(inMemory(), (std::vector<bool>{true, false, false}));
            {
                std::lock_guard lock(mutex);
                seen.clear();
            }
            const KV::Test::KvEnvironmentOverride limit(KV::Data::KvSideMemoryBudget::EnvironmentVariable,
                                                        juce::String(side_bytes * budget.sides + side_bytes / 2));
            const juce::File out = m_export_root.getChildFile(juce::String(kind.name) + " out " +
                                                              juce::String(budget.sides));
            ASSERT_TRUE((this->*kind.run)(out));
            EXPECT_EQ(count("Message:Export Finished"), ++finished);
            expectSameFiles(reference, out);
            EXPECT_EQ(inMemory(), budget.after);
            std::lock_guard lock(mutex);
            EXPECT_EQ(seen, while_written);
        }
    }

    ASSERT_TRUE(KV::Test::deliverPosted());
    const auto entries = m_status.entries();
    const auto has = [&entries](const std::string& text, double value)
    { return std::find(entries.begin(), entries.end(), std::make_pair(text, value)) != entries.end(); };
    EXPECT_TRUE(has("Side B: Loading Groove Data…", 100.0));
    EXPECT_TRUE(has("Side C: Loading Groove Data…", 100.0));
    EXPECT_FALSE(has("Side A: Loading Groove Data…", 0.0)) << "side A never left";
    for (const double percent : {0.0, 100.0 / 3.0, 200.0 / 3.0})
        EXPECT_TRUE(has("Exporting Project…", percent)) << percent;
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), std::make_pair(std::string("Ready"), -1.0));
}

// A side whose data file is gone stops each export there with an error
// naming the side; what the export wrote of the sides before it is complete,
// nothing of that side or after it is written, no completion is shown, and
// the window stays for another try.
TEST_F(KvExportSideMemoryTest, ALostDataFileStopsTheExportWithAnErrorNamingTheSide)
{
    struct Row
    {
        MemoryExport kind;
        // What the export writes before side B, below its folder.
        juce::StringArray before;
    };
    const Row rows[] = {
        {memory_exports[0], {"Mix - Side A.grv"}},
        {memory_exports[1], {"Album", "Album/Preview - Side A.wav"}},
        {memory_exports[2], {"Album", "Album/Calibration.wav", "Album/Cut Sheet.html", "Album/Master - Side A.wav"}},
    };
    setTitle("Album");
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.kind.name);
        makeProject();
        sendOut({1, 2});
        ASSERT_TRUE(dataFileOf(1).deleteFile());
        const int errors = count("Message:Error");
        const juce::File root = m_export_root.getChildFile(row.kind.name);
        ASSERT_TRUE((this->*row.kind.run)(root));
        EXPECT_EQ(count("Message:Error"), errors + 1);
        EXPECT_NE(lastMessage().find("side B could not be read"), std::string::npos) << lastMessage();
        EXPECT_EQ(namesIn(root), row.before);
        EXPECT_TRUE(m_window != nullptr && m_window->isVisible()) << "the window stays";
    }
    EXPECT_EQ(count("Message:Export Finished"), 0);
}

// A track's master file that the checks of a save refuse (gone, not a file
// it can read, cut short, not what Kelvane wrote, its bytes changed as they
// are read) stops the export before the side that holds it, with the error
// naming the track, the side and why, never the file's internal name: no
// file of that side is written from other audio, the files written before
// it are complete, no completion is shown and the window stays.
TEST_F(KvExportSideMemoryTest, AMasterFileRefusedStopsTheExportBeforeItsSideNamingTheTrackAndSide)
{
    constexpr int TrackMasterFileUnreadable = 157;
    setTitle("Album");
    makeProject();
    const juce::File reference = m_export_root.getChildFile("reference");
    ASSERT_TRUE(exportLatheMaster(reference));
    ASSERT_EQ(count("Message:Export Finished"), 1);

    const juce::File master = sideDataFolder().getParentDirectory().getChildFile("master1");
    // Track 2 on side B: a 32-bit float stereo WAV the track reads whole.
    const KV::Test::KvMasterFixture fixture{memory_track_samples, 8, [&master]
                                            {
                                                juce::MemoryBlock bytes;
                                                EXPECT_TRUE(master.loadFileAsData(bytes));
                                                InterfaceManager()
                                                    .getInterface<KV::ProjectHandling::KvIProjectHandler>()
                                                    ->deleteFile("master1");
                                                EXPECT_TRUE(master.replaceWithData(bytes.getData(), bytes.getSize()));
                                            }};
    KV::Test::KvAnnouncedErrors errors;
    for (const auto& damage : KV::Test::masterFileDamages())
    {
        SCOPED_TRACE(damage.name);
        if (damage.needs_permissions && !KV::Test::permissionsHold())
            continue;
        makeProject();
        sendOut({1, 2});
        const std::string reason = damage.apply(master, fixture);
        errors.clear();
        const juce::File root = m_export_root.getChildFile(damage.name);
        ASSERT_TRUE(exportLatheMaster(root));

        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&errors] { return errors.find(TrackMasterFileUnreadable) != nullptr; }));
        const auto record = errors.find(TrackMasterFileUnreadable);
        EXPECT_EQ(record->getValuesText(), "Track:Track 2; Side:B; Reason:" + reason + "; ");
        const std::string text = record->getPublicText();
        EXPECT_EQ(text.rfind("The export stopped before side B: the master file of track \"Track 2\"", 0), 0u) << text;
        EXPECT_EQ(text.find("master1"), std::string::npos) << text;
        EXPECT_EQ(namesIn(root),
                  (juce::StringArray{"Album", "Album/Calibration.wav", "Album/Cut Sheet.html", "Album/Master - Side A.wav"}));
        EXPECT_TRUE(root.getChildFile("Album/Master - Side A.wav")
                        .hasIdenticalContentTo(reference.getChildFile("Album/Master - Side A.wav")));
        EXPECT_TRUE(m_window != nullptr && m_window->isVisible()) << "the window stays";
        ::chmod(master.getFullPathName().toRawUTF8(), 0600);
    }
    EXPECT_EQ(count("Message:Export Finished"), 1);
}

// While the worker thread writes the sides, the message thread goes on: the
// window stays up with Export and Back off, the status bar shows how far the
// export got; the end then shows the completion and hides the window.
TEST_F(KvExportSideMemoryTest, TheMessageThreadStaysFreeWhileTheWorkerThreadExports)
{
    sendOut({1, 2});
    // Shared with the worker, which may still hold it when the test ends early.
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool holding = false;
        bool go_on = false;
    };
    const auto gate = std::make_shared<Gate>();
    KV::UI::KvExportRun::setSideHookForTesting(
        [gate](const KV::UI::KvExportRun::Access&, int index)
        {
            if (index != 1)
                return;
            std::unique_lock lock(gate->mutex);
            gate->holding = true;
            gate->changed.notify_all();
            // Bounded: a test that goes wrong fails instead of hanging.
            gate->changed.wait_for(lock, std::chrono::seconds(30), [&gate] { return gate->go_on; });
        });
    const auto release = [gate]
    {
        {
            std::lock_guard lock(gate->mutex);
            gate->go_on = true;
        }
        gate->changed.notify_all();
    };
    const auto released = Orlisk::Lib::Util::finally(release);

    auto& d = openDialog();
    auto* page = next<KV::UI::KvExportDialogLatheMaster>(d.latheMasterButton());
    ASSERT_NE(page, nullptr);
    set(page->settings().m_export_path, m_export_root);
    const juce::Component::SafePointer<KV::UI::KvExportPanel> alive(page);
    ASSERT_TRUE(KV::Test::pressButton(*page, "Export"));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&gate]
        {
            std::lock_guard lock(gate->mutex);
            return gate->holding;
        }));
    const auto exporting = std::make_pair(std::string("Exporting Project…"), 100.0 / 3.0);
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&]
        {
            const auto entries = m_status.entries();
            return std::find(entries.begin(), entries.end(), exporting) != entries.end();
        }));
    EXPECT_TRUE(m_window != nullptr && m_window->isShowing());
    EXPECT_TRUE(alive != nullptr && !alive->exportButton().isEnabled() && !alive->backButton().isEnabled());
    release();

    ASSERT_TRUE(windowGone());
    EXPECT_EQ(count("Message:Export Finished"), 1);
    ASSERT_EQ(exportFolders().size(), 1);
    EXPECT_TRUE(namesIn(exportFolders()[0]).contains("Master - Side C.wav"));
}
} // namespace
