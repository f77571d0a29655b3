#pragma once

#include <string>

#include "Infrastructure/Common/KvApplicationExitCode.h"

namespace KV::UI
{
// What the main component asks of the lifecycle's decision on ending the
// application (one per main component, made by KvILifecycleParts). Message
// thread only.
class KvIShutDownHandler
{
public:
    virtual ~KvIShutDownHandler() = default;

    // A request to end the application with this code; refused while the
    // application is processing (the user's own request is answered with
    // why), asks about an unsaved project unless skipped.
    virtual void shutdownInitiated(KV::Lifecycle::ApplicationExitCode exit_code, std::string reason,
                                   bool skip_unsaved_data_check) = 0;
    // Ends the message loop with the exit code, without any question.
    virtual void requestQuit(KV::Lifecycle::ApplicationExitCode exit_code) = 0;
    // Sends again a quit that came while the application was processing.
    virtual void replayRefusedQuit() = 0;
};
} // namespace KV::UI
