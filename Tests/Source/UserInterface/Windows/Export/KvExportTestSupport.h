#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Common/KvSafeFileWriter.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Source/Components/ProjectHandling/KvUserInteractionTestDouble.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Support/KvStatusRecorder.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Common/KvUserInteraction.h"
#include "UserInterface/Windows/Export/KvExportDialog.h"

namespace KV::Test
{
// One track of a fixture side: its title, length and the gain of its effects.
struct KvExportTrackSpec
{
    juce::String title;
    int samples = 0;
    double gain_db = 0.0;
};

struct KvExportSideSpec
{
    juce::String label;
    std::vector<KvExportTrackSpec> tracks;
    double gain_db = 0.0;
};

// The sample a fixture track holds at i on the channel: distinct per track,
// channel and position, exact in 32-bit float.
inline float fixtureSample(int track, int channel, int i)
{
    return static_cast<float>(((i * 37 + track * 101 + channel * 53) % 997) - 498) / 1024.0f;
}

// The export dialog as the launcher opens it, the real components on a fresh
// home, a scripted user (questions and messages recorded), a scripted
// save-as chooser and the status bar's messages recorded. Projects are built
// under the write lock taken without waiting.
class KvExportTest : public KvUITest
{
protected:
    KvExportTest()
    {
        EXPECT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(44100));
        m_previous_user = KV::UI::KvIUserInteraction::setUserInteraction(m_user);
        KV::UI::KvUserInteraction::setFileChooserFunction(
            [this](const KV::UI::KvUserInteraction::FileChooserRequest& request)
            {
                m_requests.push_back(request);
                return m_chosen;
            });
        m_export_root = m_components.home().getChildFile("exports");
        m_export_root.createDirectory();
    }

    ~KvExportTest() override
    {
        KvSafeFileWriter::setWriteLimitForTesting(-1);
        if (m_window != nullptr)
            delete m_window.getComponent();
        for (int i = juce::ModalComponentManager::getInstance()->getNumModalComponents(); --i >= 0;)
            if (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent(i))
                modal->exitModalState(0);
        EXPECT_TRUE(deliverPosted());
        KV::UI::KvUserInteraction::setFileChooserFunction({});
        KV::UI::KvIUserInteraction::setUserInteraction(m_previous_user);
    }

    // Runs the edit with the project data locked for writing (without waiting).
    void editProject(const std::function<void(const KV::ProjectHandling::KvProjectDataAccess&)>& edit)
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Write));
        edit(lock.getAccess());
    }

    void setTitle(const juce::String& title)
    {
        editProject(
            [&](const auto& access)
            {
                access.getProjectData().getMetadataRef().m_project_title.set(
                    title.toStdString(), Orlisk::Typewrapper::ChangeOptions::None,
                    Orlisk::Typewrapper::ChangeSource::Setter);
            });
    }

    static void setGain(KV::Data::KvAudioEffectsContainer& effects, double decibels)
    {
        auto gain = effects.getEffect<KV::Data::KvEffectId::Gain, KV::Data::KvAudioEffectGain>();
        ASSERT_NE(gain, nullptr);
        ASSERT_TRUE(gain->AudioGain.set(units::KV::level::pseudo_dB_t(decibels),
                                        Orlisk::Typewrapper::ChangeOptions::None,
                                        Orlisk::Typewrapper::ChangeSource::Setter));
        gain->EffectEnabled.set(true, Orlisk::Typewrapper::ChangeOptions::None,
                                Orlisk::Typewrapper::ChangeSource::Setter);
    }

    // Replaces the project's sides; track t of the whole project holds fixtureSample(t, ...).
    void makeSides(const std::vector<KvExportSideSpec>& specs)
    {
        editProject(
            [&](const auto& access)
            {
                auto& sides = access.getProjectData().getSidesRef();
                sides.clear();
                int track_number = 0;
                for (const auto& spec : specs)
                {
                    auto& side = sides.emplace_back();
                    side.setLabel(spec.label);
                    if (spec.gain_db != 0.0)
                        setGain(side.getEffectsContainerRef(), spec.gain_db);
                    int start = 0;
                    for (const auto& track_spec : spec.tracks)
                    {
                        auto& track = side.addTrack(KV::Data::KvTrack("master", track_spec.title, start,
                                                                      track_spec.samples));
                        start += track_spec.samples;
                        auto& audio = track.getAudioBufferRef();
                        audio.setSize(2, track_spec.samples);
                        for (int channel = 0; channel < 2; ++channel)
                            for (int i = 0; i < track_spec.samples; ++i)
                                audio.setSample(channel, i, fixtureSample(track_number, channel, i));
                        if (track_spec.gain_db != 0.0)
                            setGain(track.getEffectsContainerRef(), track_spec.gain_db);
                        ++track_number;
                    }
                }
            });
    }

    static KV::ProjectHandling::KvIProjectState& projectState()
    {
        return *InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
    }

    // Opens the dialog through the launcher and waits for its window.
    KV::UI::KvExportDialog& openDialog()
    {
        // A window left from before goes first (a hidden one is on its way out).
        if (m_window != nullptr && m_window->isVisible())
            delete m_window.getComponent();
        EXPECT_TRUE(windowGone());
        InterfaceManager().getInterface<KV::UI::KvIDialogs>()->showExportDialog(nullptr);
        pumpMessageLoopUntil(
            [this]
            {
                m_window = dynamic_cast<juce::DialogWindow*>(findDialogWindow("Project Export"));
                return m_window != nullptr && m_window->isShowing();
            });
        EXPECT_NE(m_window, nullptr);
        m_dialog = dynamic_cast<KV::UI::KvExportDialog*>(m_window->getContentComponent());
        EXPECT_NE(m_dialog, nullptr);
        m_window->setTopLeftPosition(20, 20);
        return *m_dialog;
    }

    // Selects the choice and presses Next by mouse; the page shown then.
    template <class Page>
    Page* next(KV::UI::KvToggleButton& choice)
    {
        clickMouse(choice, {8, choice.getHeight() / 2});
        clickMouse(m_dialog->nextButton());
        return dynamic_cast<Page*>(m_dialog->page());
    }

    // Presses the page's Back button and waits until the choice is back.
    bool back(juce::Component& page)
    {
        juce::Component::SafePointer<juce::Component> alive(&page);
        if (!pressButton(page, "Back"))
            return false;
        return pumpMessageLoopUntil([&] { return alive == nullptr; });
    }

    // Waits for the end of the export the button started (on a worker): the
    // button is on again, or its window took it away. At once when nothing
    // started.
    static bool exportEnds(const juce::Component::SafePointer<juce::Button>& button)
    {
        return pumpMessageLoopUntil([&] { return button == nullptr || button->isEnabled(); });
    }

    // Presses the page's Export and waits for the end of the export.
    static bool pressExport(KV::UI::KvExportPanel& page)
    {
        const juce::Component::SafePointer<juce::Button> button(&page.exportButton());
        return pressButton(page, "Export") && exportEnds(button);
    }

    bool windowGone()
    {
        return pumpMessageLoopUntil([this] { return m_window == nullptr; });
    }

    // The folders directly below the export root.
    juce::Array<juce::File> exportFolders() const
    {
        auto folders = m_export_root.findChildFiles(juce::File::findDirectories, false);
        folders.sort();
        return folders;
    }

    // How often the user was asked or told this ("Message:" and the title).
    int count(const std::string& question) const
    {
        int n = 0;
        for (const auto& asked : m_user->questions())
            n += asked == question ? 1 : 0;
        return n;
    }

    // The text of the last message the user was shown.
    std::string lastMessage() const
    {
        const auto texts = m_user->messageTexts();
        return texts.empty() ? std::string() : texts.back();
    }

    static juce::StringArray namesIn(const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& entry : folder.findChildFiles(juce::File::findFilesAndDirectories, true))
            names.add(entry.getRelativePathFrom(folder));
        names.sort(false);
        return names;
    }

    // The status bar an export tells its progress in.
    KvStatusRecorder m_status;
    std::shared_ptr<KvUserInteractionTestDouble> m_user = std::make_shared<KvUserInteractionTestDouble>();
    KV::UI::KvIUserInteraction::Ptr m_previous_user;
    std::vector<KV::UI::KvUserInteraction::FileChooserRequest> m_requests;
    juce::File m_chosen;
    juce::File m_export_root;
    juce::Component::SafePointer<juce::DialogWindow> m_window;
    juce::Component::SafePointer<KV::UI::KvExportDialog> m_dialog;
};
} // namespace KV::Test
