#pragma once

#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

namespace KV::Resources
{
// The key of a text in the text tables. Keys live once in the framework's
// string pool, so two keys compare by identity, not by their characters.
using TextKey = juce::Identifier;

// A translated text.
using TextValue = juce::String;

// (variable name, value) pairs that fill the "${name}" places of a text, in order.
using TextVariablesVector = std::vector<std::pair<juce::String, juce::String>>;
} // namespace KV::Resources
