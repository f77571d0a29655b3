#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvAnalysisModeButton.h"

namespace KV::UI
{
class KvICommandHandler;

// The bar under the issue list: one button per analysed quantity, each
// selecting it for display through its command and showing whether the
// current side has warnings or errors for it.
class KvAnalysisControlSection : public juce::Component,
                                 public KvUIComponent,
                                 public KV::StateMachine::KvIStateMachineListener
{
public:
    KvAnalysisControlSection();
    ~KvAnalysisControlSection() override;

    // Counts the current side's issues afresh; keeps the dots while the project data are busy.
    void updateButtons();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;
    void StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;

private:
    KvICommandHandler* m_command_handler = nullptr;
    KvAnalysisModeButton m_velocity_button;
    KvAnalysisModeButton m_width_button;
    KvAnalysisModeButton m_depth_button;
    KvAnalysisModeButton m_land_button;

    JUCE_DECLARE_NON_COPYABLE(KvAnalysisControlSection)
};
} // namespace KV::UI
