#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "Infrastructure/Common/KvCommandIdentifier.h"

namespace KV::UI
{
class KvICommandHandler;

// Hears the key of a command that is switched off, which the framework's key
// mappings drop without a word, and hands the command to the answer. Added to
// every window that takes the commands' keys, the progress window included.
// Message thread only.
class KvRefusedCommandKeys : public juce::KeyListener
{
public:
    // True when the answer dealt with the key; false lets it go on.
    using Answer = std::function<bool(KvCommandIdentifier)>;

    KvRefusedCommandKeys(KvICommandHandler& commands, Answer answer);

    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

private:
    KvICommandHandler& m_commands;
    Answer m_answer;
};
} // namespace KV::UI
