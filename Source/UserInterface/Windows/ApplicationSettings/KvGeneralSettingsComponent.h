#pragma once

#include "Components/ProjectData/ApplicationSettings/KvGeneralSettings.h"
#include "Components/ProjectData/ApplicationSettings/KvProjectDataSettings.h"
#include "UserInterface/Controls/KvControlGroup.h"
#include "UserInterface/Controls/KvControlSet.h"

namespace KV::UI
{
// The General page of the application settings: display units and studio
// information, edited straight in the records it is given (the dialog's
// working copy, which must outlive the panel).
class KvGeneralSettingsComponent : public KvControlSet
{
public:
    KvGeneralSettingsComponent(KV::Data::KvGeneralSettings& general, KV::Data::KvProjectDataSettings& project_data);
    ~KvGeneralSettingsComponent() override;

    void resized() override;
    void updateControls() override;

    // The project data settings the page was given, for its owner.
    KV::Data::KvProjectDataSettings& projectDataSettings() { return m_project_data_settings; }

    // For tests.
    KvControlGroup& userInterfaceGroup() { return m_user_interface_group; }
    KvControlGroup& miscellaneousGroup() { return m_miscellaneous_group; }

private:
    KV::Data::KvGeneralSettings& m_general_settings;
    // Kept for the page's owner; nothing of it is edited here.
    KV::Data::KvProjectDataSettings& m_project_data_settings;
    KvControlGroup m_user_interface_group;
    KvControlGroup m_miscellaneous_group;
};
} // namespace KV::UI
