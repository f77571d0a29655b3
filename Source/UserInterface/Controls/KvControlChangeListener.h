#pragma once

namespace juce
{
class Component;
}

namespace KV::UI
{
// Hears of every value a bound control has written; called after the write.
class KvControlChangeListener
{
public:
    virtual ~KvControlChangeListener() = default;
    virtual void controlValueChanged(juce::Component* control) = 0;
};
} // namespace KV::UI
