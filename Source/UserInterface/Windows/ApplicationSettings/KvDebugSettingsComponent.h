#pragma once

#include "Components/ProjectData/ProjectSettings/KvDebugSettings.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "UserInterface/Controls/KvControlGroup.h"
#include "UserInterface/Controls/KvControlSet.h"

namespace KV::UI
{
// The debug values of the groove layout, edited straight in the record it is
// given (the layout settings dialog's working copy, which must outlive it).
// The fragment rows are shown while the fragment switch is on; flipping it
// rebuilds the rows later on the message thread and resizes the panel to
// 400 x 360 (with them) or 400 x 250.
class KvDebugSettingsComponent : public KvControlSet,
                                 public KV::Data::KvProjectDataChangeNotificationClient<KvDebugSettingsComponent>
{
public:
    explicit KvDebugSettingsComponent(KV::Data::KvDebugSettings& settings);
    ~KvDebugSettingsComponent() override;

    void resized() override;
    void updateControls() override;
    void projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification) override;
    KV::Data::KvNotificationProfile::EntryList getNotificationRegistrations() override;

    // For tests.
    KvControlGroup& group() { return m_group; }

private:
    bool showsFragmentRows() const;

    KV::Data::KvDebugSettings& m_settings;
    KvControlGroup m_group;
};
} // namespace KV::UI
