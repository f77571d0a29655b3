#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "Infrastructure/Threading/KvMainThreadTask.h"

namespace KV::UI
{
// Work on a component that must not run inside the callback that asks for it
// (a control's handler whose control the work deletes): always queued on the
// message thread, and dropped when the component is gone by then.
class KvComponentTask
{
public:
    template <class Target>
    static void callLater(Target& component, std::function<void(Target&)> function,
                          const KvSourceLocationInfo& location)
    {
        juce::Component::SafePointer<Target> target(&component);
        KV::Threading::KvMainThreadTask::TaskData task(location, KV::Threading::NonBlocking | KV::Threading::ForceAsync,
                                                       [target, function = std::move(function)]
                                                       {
                                                           if (auto* alive = target.getComponent())
                                                               function(*alive);
                                                       });
        KV::Threading::KvMainThreadTask::call(task, location, KV::Threading::NonBlocking | KV::Threading::ForceAsync);
    }
};
} // namespace KV::UI
