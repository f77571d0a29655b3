#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
class KvICommandHandler;

// The text on the centre label of the disc picture: project title, artist
// and number, the current side and how much of it the groove uses. Rereads
// the project on ProjectMetadataChanged and on every entry into DiscLayout;
// a double-click opens the project information.
class KvSideInfoLabel : public juce::Component,
                        public KvUIComponent,
                        public KV::StateMachine::KvIStateMachineListener,
                        public KV::Messaging::KvMessageListener<KvSideInfoLabel>
{
public:
    using ProjectMetadataChangedMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectMetadataChanged, KV::Messaging::KvMessageEmptyPayload>;

    KvSideInfoLabel();
    ~KvSideInfoLabel() override;

    // Rereads the texts under a read try-lock (a busy lock keeps the old
    // ones) and lays them out again.
    void update();

    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void paint(juce::Graphics&) override {}
    void resized() override;
    void StateEntry(StateMachineClient::StateId state,
                    StateMachineClient::EventPtr event) override;
    void StateExit(StateMachineClient::StateId,
                   StateMachineClient::EventPtr) override
    {
    }

    void handleMessageProjectMetadataChanged(const ProjectMetadataChangedMessage& message);

    const juce::Label& getSideLabel() const noexcept { return m_side_label; }
    const juce::Label& getUsageLabel() const noexcept { return m_usage_label; }
    const juce::Label& getTitleLabel() const noexcept { return m_title_label; }
    const juce::Label& getArtistLabel() const noexcept { return m_artist_label; }
    const juce::Label& getNumberLabel() const noexcept { return m_number_label; }

    // "P%" with P the capacity in whole percent, halves to the even neighbour.
    static juce::String usageText(double used_capacity);

    // Draws every text in the colour that stands out more on a label of this
    // colour: white or the window's dark background.
    void setLabelColour(juce::Colour label);

private:
    KvICommandHandler* m_command_handler = nullptr;
    juce::Label m_side_label;
    juce::Label m_usage_label;
    juce::Label m_title_label;
    juce::Label m_artist_label;
    juce::Label m_number_label;
};
} // namespace KV::UI
