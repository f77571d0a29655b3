#pragma once

#include "Source/Components/ProjectData/Typewrapper/KvInhibitionReset.h"
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Components/Presets/detail/KvPresetCache.h"
#include "Components/Presets/detail/KvPresetItem.h"
#include "Components/ProjectData/Typewrapper/KvComponent_ProjectDataChangeNotificationDispatcher.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataItemGroupHandler.h"
#include "Infrastructure/ConfigManagement/KvConfigItemChangeNotificationDispatcher.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ConfigManagement/KvConfigManager.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadPresetChanged.h"
#include "Infrastructure/Messaging/KvMessagePayloadSettingsChanged.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Source/Components/ProjectHandling/KvTestProjectHandler.h"
#include "Source/Components/TextTranslationHandler/KvScopedTranslationService.h"
#include "Source/Infrastructure/Common/KvTemporaryHome.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Utilities/KvFile.h"

namespace KV::Test
{
// A state machine that only keeps its listeners, so that listeners can be
// built and told of state entries by the test itself.
class KvListenerOnlyStateMachine : public KV::StateMachine::KvIStateMachine
{
public:
    // Publishes itself for as long as it lives; the destructor withdraws the entry, so that the
    // registry never points to a destroyed object.
    KvListenerOnlyStateMachine() { InterfaceManager().setInterface<KV::StateMachine::KvIStateMachine>(this); }
    ~KvListenerOnlyStateMachine() override { InterfaceManager().removeInterface<KV::StateMachine::KvIStateMachine>(); }

    StateMachineClient::StateId getCurrentState() const override { return StateMachineClient::StateId::DiscLayout; }
    void initialise() override {}
    void addListener(KV::StateMachine::KvIStateMachineListener* listener) override
    {
        std::lock_guard lock(m_mutex);
        // Keeps the bare pointer without owning it, so a listener has to remove itself before it
        // is destroyed.
        m_listeners.push_back(listener);
    }
    void removeListener(KV::StateMachine::KvIStateMachineListener* listener) override
    {
        std::lock_guard lock(m_mutex);
        // Removes every entry equal to the pointer: a listener added twice is gone after one call,
        // and an unknown one changes nothing.
        std::erase(m_listeners, listener);
    }
    void addTestingListener(KV::StateMachine::KvIStateMachineListenerTesting*) override {}
    void removeTestingListener(KV::StateMachine::KvIStateMachineListenerTesting*) override {}
    void setAcceptInfo(const ProcessingRecord&) override {}
    ProcessingRecord getAcceptInfo() const override
    {
        // There is never an accepted event to report, so both states are Invalid whatever
        // setAcceptInfo was given.
        return {StateMachineClient::StateId::Invalid, StateMachineClient::StateId::Invalid, nullptr, false, false, false};
    }
    void reportStateNotRegistered(StateMachineClient::StateId) override {}
    bool hasPendingEvents(bool) const override { return false; }
    int getLastProcessedEventSendId() const override { return -1; }
    std::string getStateText(StateMachineClient::StateId) const override { return {}; }
    std::string getEventText(StateMachineClient::EventId) const override { return {}; }
    // Fixed answer for any state, matching isProcessingState and hasPendingEvents: code that asks
    // first is never told to wait.
    bool isIdleState(StateMachineClient::StateId) const override { return true; }
    bool isProcessingState(StateMachineClient::StateId) const override { return false; }

    // Lets a test see whether building or destroying an object really added or removed its
    // listener.
    std::size_t listenerCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_listeners.size();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<KV::StateMachine::KvIStateMachineListener*> m_listeners;
};

using KvPresetsChangedMessage =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::PresetsChanged, KV::Messaging::KvMessagePayloadPresetChanged>;

// Keeps every PresetsChanged message delivered while it listens.
class KvPresetsChangedRecorder : public KV::Messaging::KvMessageListener<KvPresetsChangedRecorder>
{
public:
    struct Seen
    {
        std::uint32_t flags;
        KV::Util::KvUuid id;
    };

    KvPresetsChangedRecorder()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvPresetsChangedRecorder::onPresetsChanged);
    }
    // Stops delivery here and not in the base class, whose destructor runs only after m_seen and
    // m_mutex are gone; a message arriving in between would use destroyed members.
    ~KvPresetsChangedRecorder() override { stopListening(); }

    void onPresetsChanged(const KvPresetsChangedMessage& message)
    {
        std::lock_guard lock(m_mutex);
        // Copies the flags and the id out, so an entry does not depend on the message after the
        // callback has returned.
        m_seen.push_back({message.getPayload().getChanges().value(), message.getPayload().getPresetId()});
    }

    // Returns a copy made under the lock, so the caller can walk through it while further messages
    // arrive.
    std::vector<Seen> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_seen.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

using KvLayoutSettingsChangedMessage =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::LayoutSettingsChanged,
                             KV::Messaging::KvMessagePayloadSettingsChanged>;

// Keeps the origin of every LayoutSettingsChanged delivered while it listens.
class KvLayoutSettingsChangedRecorder : public KV::Messaging::KvMessageListener<KvLayoutSettingsChangedRecorder>
{
public:
    KvLayoutSettingsChangedRecorder()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvLayoutSettingsChangedRecorder::onChanged);
    }
    // Ends delivery while m_origins and m_mutex still exist, as in the recorder above.
    ~KvLayoutSettingsChangedRecorder() override { stopListening(); }

    void onChanged(const KvLayoutSettingsChangedMessage& message)
    {
        std::lock_guard lock(m_mutex);
        m_origins.push_back(message.getPayload().getOrigin());
    }
    std::vector<KV::Data::SettingsChangeOrigin> origins() const
    {
        std::lock_guard lock(m_mutex);
        return m_origins;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<KV::Data::SettingsChangeOrigin> m_origins;
};

// The services the presets rely on, with a home folder of the test's own (so
// the user presets folder is empty and private), the configuration items,
// messaging and the error handler, texts, change notification, a state
// machine that only keeps listeners and a project handler with its records;
// no window, so the settings broadcasts may go unreceived.
class KvPresetTest : public ::testing::Test
{
protected:
    KvPresetTest()
    {
        // The group handler is a singleton, so groups left by an earlier test in the same process
        // would still be there.
        KV::Data::KvProjectDataItemGroupHandler::getInstance().clear();
        // Published before the configuration manager is built and withdrawn after it is reset, so
        // the manager has the dispatcher for its whole life.
        InterfaceManager().setInterface<KV::Config::KvIConfigItemChangeNotificationDispatcher>(&m_config_dispatcher);
        m_config = std::make_unique<KV::Config::KvConfigManager>();
        m_dispatcher.create();
        // The project's records exist before any preset code listens to them.
        m_project->getApplicationSettings();
    }

    ~KvPresetTest() override
    {
        // The cache goes first, while the services it may use are still there. The steps after it
        // mostly undo the constructor in reverse, and swapping them could leave an object without
        // a service it still needs.
        KV::Preset::KvPresetCache::resetInstance();
        // Lets messages that are already queued run now, while the recorder and the project still
        // exist to receive them.
        pumpMessageLoopFor(std::chrono::milliseconds(5));
        m_recorder.reset();
        m_project.reset();
        m_dispatcher.destroy();
        KV::Test::endApplicationWideInhibitions();
        // Cleared again after the project is gone, so that the next test does not find its groups.
        KV::Data::KvProjectDataItemGroupHandler::getInstance().clear();
        m_config.reset();
        // Comes last because the registry holds the address of m_config_dispatcher, a member that
        // is destroyed right after this body.
        InterfaceManager().removeInterface<KV::Config::KvIConfigItemChangeNotificationDispatcher>();
    }

    static juce::File userPresetsFolder()
    {
        return KV::Util::KvFile::getApplicationPath(KV::Util::KvFile::ApplicationPathType::UserPresets);
    }

    // Takes the registered record of the code out of the error handler.
    static KV::ErrorHandling::KvErrorData_Base::Ptr takeError(KV::ErrorHandling::KvErrorCode_t code)
    {
        return KV::ErrorHandling::KvErrorHandler::getErrorDataByCode(true, code);
    }

    // Declared first, so it is built before the other members and destroyed after them: whatever
    // they read or write has its folder throughout.
    KvTemporaryHome m_home;
    // Without the window and the audio services their broadcasts (sample
    // rate, settings, state flags) have no receiver.
    KvMessagingTestEnvironment m_messaging{KvMessagingTestEnvironment::Receivers::Optional};
    KvScopedTranslationService m_texts;
    KV::Config::KvConfigItemChangeNotificationDispatcher m_config_dispatcher;
    // Filled in the constructor body and not here, because the dispatcher has to be published
    // first.
    std::unique_ptr<KV::Config::KvConfigManager> m_config;
    KV::Lifecycle::KvComponent_ProjectDataChangeNotificationDispatcher m_dispatcher;
    KvListenerOnlyStateMachine m_state_machine;
    // Held by pointer so that the destructor body can end the project before the dispatcher and
    // the configuration; as a plain member it would outlive both steps.
    std::unique_ptr<KvTestProjectHandler> m_project =
        std::make_unique<KvTestProjectHandler>(m_home.home().getChildFile("project"));
    // Listens from before the constructor body runs, so a PresetsChanged sent during set-up would
    // be kept too. A test that counts messages can call clear() first.
    std::unique_ptr<KvPresetsChangedRecorder> m_recorder = std::make_unique<KvPresetsChangedRecorder>();
};
} // namespace KV::Test
