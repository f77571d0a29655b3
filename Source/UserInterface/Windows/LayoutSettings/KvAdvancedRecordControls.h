#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/ProjectData/ProjectSettings/KvRecordSettings.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "UserInterface/Controls/KvControlGroup.h"
#include "UserInterface/Controls/KvControlSet.h"

namespace KV::UI
{
// The four diameters of a custom record layout, edited straight in the
// record settings it is given (the layout settings dialog's copy, which must
// outlive it). Keeps them ordered from the outside in by moving the outer
// diameter of a pair and warning the user; the warning is shown after the
// controls have been rebuilt, never inside a change notification.
class KvAdvancedRecordControls : public KvControlSet,
                                 public KV::Data::KvProjectDataChangeNotificationClient<KvAdvancedRecordControls>
{
public:
    explicit KvAdvancedRecordControls(KV::Data::KvRecordSettings& settings);
    ~KvAdvancedRecordControls() override;

    void resized() override;
    void updateControls() override;
    void projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification) override;
    KV::Data::KvNotificationProfile::EntryList getNotificationRegistrations() override;

    // For tests.
    KvControlGroup& group() { return m_diameter_group; }
    juce::TextButton& okButton() { return m_ok_button; }
    bool isMetric() const noexcept { return m_display_units_metric; }

private:
    KV::Data::KvRecordSettings& m_record_settings;
    bool m_display_units_metric = true;
    KvControlGroup m_diameter_group;
    juce::TextButton m_ok_button;
};
} // namespace KV::UI
