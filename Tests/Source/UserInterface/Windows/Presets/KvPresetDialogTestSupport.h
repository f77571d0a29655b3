#pragma once

#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/Presets/KvIPresetHandler.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerInterface.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvUITest.h"
#include "Support/UI/KvUIInput.h"
#include "Utilities/KvFile.h"

namespace KV::Test
{
// Stands in for the preset service in the registry while it lives: passes
// every call to the real service and records the changing ones by preset
// name, so a test sees which call a click made. Can make modifyPreset fail
// as the real service does (a registered error, then KvError).
class KvRecordingPresetHandler : public KV::Preset::KvIPresetHandler
{
public:
    // The real service is looked up in the initialiser because the body then takes it out of the
    // registry.
    KvRecordingPresetHandler() : m_real(InterfaceManager().getInterface<KV::Preset::KvIPresetHandler>())
    {
        InterfaceManager().removeInterface<KV::Preset::KvIPresetHandler>();
        InterfaceManager().setInterface<KV::Preset::KvIPresetHandler>(this);
    }
    ~KvRecordingPresetHandler() override
    {
        // Registry entries are swapped, not stacked: with two recorders alive, the second would
        // hold the first as its m_real, so they must be destroyed in reverse order.
        InterfaceManager().removeInterface<KV::Preset::KvIPresetHandler>();
        InterfaceManager().setInterface<KV::Preset::KvIPresetHandler>(m_real);
    }

    // A copy would run the destructor's swap a second time and take the recorder out of the
    // registry while a test still uses it.
    KvRecordingPresetHandler(const KvRecordingPresetHandler&) = delete;
    KvRecordingPresetHandler& operator=(const KvRecordingPresetHandler&) = delete;

    // Entries have the form method(arguments) without a space after the commas, such as
    // changePosition(P1,Down,2). Tests compare the strings whole, so a change of format breaks
    // them.
    std::vector<std::string> calls;
    // The entry is written before the failure is raised, so a failed call still shows in calls
    // although the real service was not reached.
    bool fail_modify = false;
    bool fail_change_position = false;

    // Not forwarded: the real service keeps its run level while the recorder is registered.
    void setRunLevel(RunLevel) override {}
    KV::Preset::Result addPreset(KV::Preset::PresetType type, std::string name, KV::Preset::KvPreset::Ptr& made) override
    {
        // Built before the forwarding line moves the name away.
        calls.push_back("addPreset(" + name + ")");
        return m_real->addPreset(type, std::move(name), made);
    }
    KV::Preset::Result duplicatePreset(KV::Preset::KvPreset::Ptr source, KV::Preset::KvPreset::Ptr& copy) override
    {
        calls.push_back("duplicatePreset(" + source->getName() + ")");
        return m_real->duplicatePreset(std::move(source), copy);
    }
    KV::Preset::Result deletePreset(KV::Preset::KvPreset::Ptr preset) override
    {
        calls.push_back("deletePreset(" + preset->getName() + ")");
        return m_real->deletePreset(std::move(preset));
    }
    KV::Preset::Result modifyPreset(KV::Preset::KvPreset::Ptr preset, KV::Preset::ModifyType type) override
    {
        // The name is read when the call arrives, so a rename shows under the new name: P1 retyped
        // as p3 gives modifyPreset(p3,Metadata).
        calls.push_back("modifyPreset(" + preset->getName() + "," + std::string(KV::Enum::name(type)) + ")");
        if (fail_modify)
            KV::ErrorHandling::KvErrorHandlerInterface::setErrorAndThrow<
                KV::ErrorHandling::ErrorCode::Internal::UndefinedEntity>(KV_SOURCE_LOCATION);
        return m_real->modifyPreset(std::move(preset), type);
    }
    KV::Preset::Result setDefaultPreset(KV::Preset::KvPreset::Ptr preset) override
    {
        calls.push_back("setDefaultPreset(" + preset->getName() + ")");
        return m_real->setDefaultPreset(std::move(preset));
    }
    KV::Preset::Result changePosition(const KV::Preset::PresetId& id, KV::Preset::PositionChangeDirection direction,
                                      int steps) override
    {
        calls.push_back("changePosition(" + nameOf(id) + "," + std::string(KV::Enum::name(direction)) + "," +
                        std::to_string(steps) + ")");
        if (fail_change_position)
            KV::ErrorHandling::KvErrorHandlerInterface::setErrorAndThrow<
                KV::ErrorHandling::ErrorCode::Preset::FileSavePresetFailed>(KV_SOURCE_LOCATION, nameOf(id));
        return m_real->changePosition(id, direction, steps);
    }
    KV::Preset::KvPresetPtrVector getPresets(KV::Preset::PresetType type) override
    {
        // Counts reads that come through the registry; nameOf asks m_real directly and leaves the
        // count alone.
        ++m_lists_read;
        return m_real->getPresets(type);
    }
    KV::Preset::Result applyPreset(const KV::Preset::PresetId& id) override
    {
        calls.push_back("applyPreset(" + nameOf(id) + ")");
        return m_real->applyPreset(id);
    }
    // Forwarded without an entry in calls.
    KV::Preset::Result applyDefaultPreset() override { return m_real->applyDefaultPreset(); }

    // How often the lists were read: a tree is built from two.
    int listsRead() const noexcept { return m_lists_read; }

private:
    // An id that no preset has gives "?", so the call is still recorded and a test sees the
    // mismatch in the string.
    std::string nameOf(const KV::Preset::PresetId& id)
    {
        for (const auto& preset : m_real->getPresets(KV::Preset::PresetType::Both))
            if (preset->getId() == id)
                return preset->getName();
        return "?";
    }

    // Not owned, merely kept to forward to and to register again.
    KV::Preset::KvIPresetHandler* m_real;
    int m_lists_read = 0;
};

// Presets made through the real service in the fresh home of the test, and
// reading back what it stored.
class KvPresetFixture : public KvUITest
{
protected:
    // Tests with a table call this again for a fresh start per row. The loop walks the returned
    // list while the service's own list shrinks; factory presets are left alone.
    void SetUp() override
    {
        for (const auto& preset : handler().getPresets(KV::Preset::PresetType::User))
            handler().deletePreset(preset);
        ASSERT_TRUE(settled());
    }

    // Messages still queued when the components go would stay pending.
    void TearDown() override { settled(); }

    // Looked up anew on each call, because the registered handler changes when a recorder comes or
    // goes.
    static KV::Preset::KvIPresetHandler& handler()
    {
        return *InterfaceManager().getInterface<KV::Preset::KvIPresetHandler>();
    }

    static bool settled()
    {
        return pumpMessageLoopUntil([] { return !KV::Messaging::KvMessageHandler::hasPendingMessages(); });
    }

    // A user preset with this name and description, stored.
    static KV::Preset::KvPreset::Ptr addUser(const std::string& name, const std::string& description = {})
    {
        // Stays null if adding fails; the expectation records that without stopping, hence the
        // null check below.
        KV::Preset::KvPreset::Ptr preset;
        EXPECT_EQ(handler().addPreset(KV::Preset::PresetType::User, name, preset), KV::Preset::Result::Ok);
        if (preset != nullptr && !description.empty())
        {
            // Locking is left to tryLock so that its result can be checked. The block ends before
            // settled() runs, so no message handler runs while this lock is held.
            KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                        KV_SOURCE_LOCATION);
            EXPECT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Read));
            preset->setDescription(description);
            EXPECT_EQ(handler().modifyPreset(preset, KV::Preset::ModifyType::Metadata), KV::Preset::Result::Ok);
        }
        EXPECT_TRUE(settled());
        return preset;
    }

    // Keeps the service's order, which tests index: after P0 to P4 are added, entry 1 is P1.
    static std::vector<std::string> names(KV::Preset::PresetType type)
    {
        std::vector<std::string> result;
        for (const auto& preset : handler().getPresets(type))
            result.push_back(preset->getName());
        return result;
    }

    // Exact match, first hit in the combined list, null if there is none. A user preset may bear a
    // factory preset's name, so such a name is ambiguous here.
    static KV::Preset::KvPreset::Ptr stored(const std::string& name)
    {
        for (const auto& preset : handler().getPresets(KV::Preset::PresetType::Both))
            if (preset->getName() == name)
                return preset;
        return nullptr;
    }

    // The texts of the preset files in the user presets folder.
    static juce::StringArray storedFiles()
    {
        juce::StringArray texts;
        for (const auto& file : KV::Util::KvFile::getUserPresetsDirectory().findChildFiles(juce::File::findFiles, false))
            texts.add(file.loadFileAsString());
        return texts;
    }

    // Searches the raw file text with case, so a caller must pass the name escaped as the file
    // stores it.
    static bool anyFileHolds(const juce::String& text)
    {
        for (const auto& file : storedFiles())
            if (file.contains(text))
                return true;
        return false;
    }

    static std::string presetTitleOfProject()
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        EXPECT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Read));
        // The return value is built before the lock goes out of scope.
        return lock.getAccess().getProjectDataConst().getMetadataRefConst().m_project_preset_title.get();
    }

    static void setProjectPreset(const std::string& title, const KV::Util::KvUuid& id)
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        // A failed assertion leaves just this helper; the test itself goes on. Title and id are
        // set under one write lock so that they change together.
        ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Write));
        auto& metadata = lock.getAccess().getProjectData().getMetadataRef();
        metadata.m_project_preset_title.set(title, Orlisk::Typewrapper::ChangeOptions::None,
                                            Orlisk::Typewrapper::ChangeSource::Setter);
        metadata.m_project_preset_id.set(id, Orlisk::Typewrapper::ChangeOptions::None,
                                         Orlisk::Typewrapper::ChangeSource::Setter);
    }

    // Opens the content in a modal dialog window as the dialogs launcher
    // does, with the window's result recorded.
    juce::DialogWindow* launch(juce::Component* content, int width, int height, const juce::String& title)
    {
        juce::DialogWindow::LaunchOptions options;
        content->setSize(width, height);
        // The window takes ownership, so the caller's content pointer is dead once the window has
        // closed.
        options.content.setOwned(content);
        options.dialogTitle = title;
        options.dialogBackgroundColour = juce::Colour(0xFF1C1C1C);
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = false;
        auto* window = options.create();
        // Sizes the content, not the outer frame, so positions inside the dialog do not depend on
        // the title bar.
        window->setContentComponentSize(width, height);
        window->centreWithSize(window->getWidth(), window->getHeight());
        // The last argument makes the window delete itself when its modal state ends, which is
        // what clears m_window.
        window->enterModalState(true, m_result.callback(), true);
        m_window = window;
        pumpMessageLoopUntil([window] { return window->isShowing() && window->getPeer() != nullptr; });
        // The window's X focus event is handled before a test clicks.
        focusWindow(*window);
        deliverPosted();
        return window;
    }

    // True at once if no window was opened, since the pointer then starts out null.
    bool windowClosed() { return pumpMessageLoopUntil([this] { return m_window == nullptr; }); }

    KvModalResult m_result;
    juce::Component::SafePointer<juce::DialogWindow> m_window;
};
} // namespace KV::Test
