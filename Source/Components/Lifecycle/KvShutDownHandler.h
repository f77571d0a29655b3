#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "Infrastructure/Common/KvApplicationExitCode.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadShutDownApplicaton.h"
#include "UserInterface/Common/KvIShutDownHandler.h"

namespace KV::Main
{
class MainComponent;
}

namespace KV::Lifecycle
{
// Decides every request to end the application: refuses it while the
// application is processing (telling the user why, when the user asked),
// asks about an unsaved project (saving first and quitting from a pool job
// once the save has succeeded), stores the window's size and position and
// ends the message loop with the exit code. Message thread, except the
// save-then-quit job.
class KvShutDownHandler : public KV::Messaging::KvMessageListener<KvShutDownHandler>, public KV::UI::KvIShutDownHandler
{
public:
    using MessageShutDownApplication = KV::Messaging::KvMessagePayloadShutDownApplicaton::Message;
    // Ends the message loop with the exit code (the framework's quit by default).
    using QuitFunction = std::function<void(ApplicationExitCode)>;

    explicit KvShutDownHandler(KV::Main::MainComponent* main_component);
    ~KvShutDownHandler() override;

    void onShutDownApplication(MessageShutDownApplication& message);
    void shutdownInitiated(ApplicationExitCode exit_code, std::string reason, bool skip_unsaved_data_check) override;
    // True when the shut-down must not go on now (cancelled, or a save runs
    // that quits afterwards).
    bool checkForUnsavedData(ApplicationExitCode exit_code);
    void saveApplicationSettings();
    void requestQuit(ApplicationExitCode exit_code) override;
    // Sends again a quit without the unsaved-data check that came while the
    // application was processing; called once it rests again.
    void replayRefusedQuit() override;

    // Tests end no message loop: they watch the request instead.
    static QuitFunction setQuitFunction(QuitFunction quit);

    // The save-then-quit job gives up after this: a save that never ends
    // must not keep a job waiting for ever.
    static constexpr std::chrono::milliseconds save_wait_limit{std::chrono::minutes(10)};
    static constexpr std::chrono::milliseconds save_wait_slice{50};

private:
    void saveThenQuit(std::shared_ptr<void> save_event_owner, std::function<bool()> save_finished,
                      ApplicationExitCode exit_code);

    KV::Main::MainComponent* m_main_component;
    struct RefusedQuit
    {
        ApplicationExitCode exit_code;
        std::string reason;
    };
    // Message thread only.
    std::optional<RefusedQuit> m_refused_quit;
};
} // namespace KV::Lifecycle
