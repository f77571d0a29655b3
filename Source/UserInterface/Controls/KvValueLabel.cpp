/*
 * Starts the label with an empty name and empty text.
 */
#include "UserInterface/Controls/KvValueLabel.h"

namespace KV::UI
{
KvValueLabel::KvValueLabel() : juce::Label(juce::String(), juce::String())
{
}

KvValueLabel::~KvValueLabel() = default;
} // namespace KV::UI
