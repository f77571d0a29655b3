#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadUpdateStatusInfo.h"
#include "UserInterface/Common/KvPlaceholderTrace.h"

namespace KV::UI
{
// The status bar of the main window. So far it shows its name and traces the
// status updates it receives.
class KvStatusSection final : public juce::Component, public KV::Messaging::KvMessageListener<KvStatusSection>
{
public:
    using MessageUpdateStatusInfo =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::UpdateStatusInfo,
                                 KV::Messaging::KvMessagePayloadUpdateStatusInfo>;

    KvStatusSection()
    {
        setName("KvStatusSection");
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvStatusSection::onUpdateStatusInfo);
    }
    ~KvStatusSection() override { stopListening(); }

    void onUpdateStatusInfo(const MessageUpdateStatusInfo&) { tracePlaceholderCall("KvStatusSection::onUpdateStatusInfo"); }

    void paint(juce::Graphics& g) override
    {
        g.setColour(juce::Colours::grey);
        g.drawRect(getLocalBounds());
        g.drawText(getName(), getLocalBounds(), juce::Justification::centred, true);
    }
};
} // namespace KV::UI
