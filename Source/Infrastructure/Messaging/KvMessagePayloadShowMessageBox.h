#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>

#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"

namespace KV::Messaging
{
// How the receiver shows the box: 0 modal, any other value asynchronously.
enum class MessageBoxInvocationMode : std::int32_t
{
    Modal = 0,
    Async = 1
};

// A message box to show: title, icon, invocation mode, text, and whether to
// show it even while message boxes are suppressed.
class KvMessagePayloadShowMessageBox
    : public KvMessagePayloadParameterTemplate<juce::String, juce::MessageBoxIconType, MessageBoxInvocationMode,
                                               juce::String, bool>
{
public:
    KvMessagePayloadShowMessageBox(juce::String title, juce::MessageBoxIconType icon, MessageBoxInvocationMode mode,
                                   juce::String text, bool show_while_suppressed = false)
        : KvMessagePayloadParameterTemplate(std::move(title), icon, mode, std::move(text), show_while_suppressed)
    {
    }

    const juce::String& getTitle() const noexcept { return get<0>(); }
    juce::MessageBoxIconType getIconType() const noexcept { return get<1>(); }
    MessageBoxInvocationMode getInvocationMode() const noexcept { return get<2>(); }
    const juce::String& getText() const noexcept { return get<3>(); }
    bool isShownWhileSuppressed() const noexcept { return get<4>(); }

    // "Title:" + title + ", Text:" + text
    std::string describe() const override
    {
        return "Title:" + getTitle().toStdString() + ", Text:" + getText().toStdString();
    }
};
} // namespace KV::Messaging
