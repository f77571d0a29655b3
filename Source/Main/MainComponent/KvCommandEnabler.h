#pragma once

#include "Infrastructure/Common/KvCommandIdentifier.h"

namespace KV::ProjectHandling
{
class KvIProjectState;
}

namespace KV::Main
{
// Turns the project's situation into command states: it only posts the
// command-state messages; the command handler and the menu bar apply them.
// Message thread only.
class KvCommandEnabler
{
public:
    KvCommandEnabler();

    // The enable list of the resting state, from the project flags.
    void updateCommandsStateDiscLayout();
    void updateCommandsGrooveView();
    void updateCommandsScopeView();
    void updateCommandsDigitalMaster();
    void updateCommandsAnalogPreview();
    void updateCommandsGrooveWidth();
    void updateCommandsGrooveDepth();
    void updateCommandsLand();
    void updateCommandsStylusVelocity();

private:
    void updateCommandsViews(bool scope_view);
    void updateCommandsPlaybackSource(bool analog_preview);
    void updateCommandsAnalysisParameter(KV::UI::KvCommandIdentifier chosen);

    KV::ProjectHandling::KvIProjectState* m_project_state = nullptr;
};
} // namespace KV::Main
