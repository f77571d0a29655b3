#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "Components/ProjectData/Typewrapper/KvNotificationData.h"
#include "Components/ProjectData/Typewrapper/KvNotificationDomain.h"
#include "Components/ProjectData/Typewrapper/KvNotificationProfile.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "Utilities/KvSourceLocationInfo.h"

namespace KV::UI
{
// The issue views follow the analysis parameter selected for display, which
// the project state reports under its own domain with the item
// AnalysisParameter, on the thread that changed it.
class KvAnalysisParameterFollower
{
public:
    KvAnalysisParameterFollower() = delete;

    static bool isParameterChange(const KV::Data::KvNotificationData& data)
    {
        return data.getDomain() == KV::Data::KvNotificationDomain::ProjectState
               && data.containsItem(KV::Data::ItemId::AnalysisParameter);
    }

    static KV::Data::KvNotificationProfile::EntryList registrations()
    {
        auto entry = std::make_shared<KV::Data::KvNotificationProfile::Entry>();
        entry->domain = KV::Data::KvNotificationDomain::ProjectState;
        entry->enabled_ids = {KV::Data::ItemId::AnalysisParameter};
        return {entry};
    }

    // Runs the view's refresh on the message thread (at once when called
    // there), and not at all once the view is gone.
    template <class View>
    static void refreshOnMessageThread(View* view, void (View::*refresh)())
    {
        juce::Component::SafePointer<View> safe(view);
        KV::Threading::KvMainThreadTask::TaskData task(KV_SOURCE_LOCATION, KV::Threading::NonBlocking,
                                                       [safe, refresh]
                                                       {
                                                           if (auto* self = safe.getComponent())
                                                               (self->*refresh)();
                                                       });
        KV::Threading::KvMainThreadTask::call(task, KV_SOURCE_LOCATION, KV::Threading::NonBlocking);
    }
};
} // namespace KV::UI
