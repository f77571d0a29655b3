#pragma once

#include <algorithm>
#include <vector>

#include "UserInterface/Controls/KvControlChangeListener.h"

namespace KV::UI
{
// The listeners of a bound control, in the order added, each once; not owned.
class KvControlChangeNotifier
{
public:
    void addListener(KvControlChangeListener* listener)
    {
        if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            m_listeners.push_back(listener);
    }

protected:
    void notifyListeners(juce::Component* control) const
    {
        for (auto* listener : m_listeners)
            listener->controlValueChanged(control);
    }

private:
    std::vector<KvControlChangeListener*> m_listeners;
};
} // namespace KV::UI
