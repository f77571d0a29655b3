#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Infrastructure/Common/KvCommandIdentifier.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvDrawableButton.h"
#include "UserInterface/Controls/KvValueLabel.h"

class KvIAudioController;

namespace KV::ProjectHandling
{
class KvIProjectState;
}

namespace KV::UI
{
class KvICommandHandler;

// The bar under the record view: the editable play time and the transport,
// generate and view buttons. The buttons only trigger their commands; the bar's
// own work is showing the play position and moving it to a typed time.
class KvTransportControlSection : public juce::Component,
                                  public KvUIComponent,
                                  public KV::StateMachine::KvIStateMachineListener
{
public:
    KvTransportControlSection();
    ~KvTransportControlSection() override;

    // The owner's display timer: shows the play position unless the user is typing one.
    void updateTimeDisplay();
    // Opens the editor of the time display.
    void showTimestampEditor();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;
    void StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;

private:
    void setupTransportControls();
    void setupButton(KvDrawableButton& button, int drawable, KvCommandIdentifier command);
    void applyTypedTime();

    KV::ProjectHandling::KvIProjectState* m_project_state = nullptr;
    KvICommandHandler* m_command_handler = nullptr;
    KvIAudioController* m_audio_controller = nullptr;

    KvValueLabel m_time_display;
    KvDrawableButton m_digital_master_button;
    KvDrawableButton m_analog_preview_button;
    KvDrawableButton m_play_button;
    KvDrawableButton m_skip_backward_button;
    KvDrawableButton m_rewind_button;
    KvDrawableButton m_forward_button;
    KvDrawableButton m_skip_forward_button;
    KvDrawableButton m_scope_view_button;
    KvDrawableButton m_groove_view_button;
    KvDrawableButton m_generate_button;

    JUCE_DECLARE_NON_COPYABLE(KvTransportControlSection)
};
} // namespace KV::UI
