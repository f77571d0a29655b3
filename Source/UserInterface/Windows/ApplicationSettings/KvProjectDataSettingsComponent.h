#pragma once

#include "Components/ProjectData/ApplicationSettings/KvProjectDataSettings.h"
#include "UserInterface/Controls/KvControlGroup.h"
#include "UserInterface/Controls/KvControlSet.h"

namespace KV::UI
{
// The three default folders (audio files, project files, temporary project
// data), edited straight in the record it is given, which must outlive it.
class KvProjectDataSettingsComponent : public KvControlSet
{
public:
    explicit KvProjectDataSettingsComponent(KV::Data::KvProjectDataSettings& project_data);
    ~KvProjectDataSettingsComponent() override;

    void resized() override;
    void updateControls() override;

    // For tests.
    KvControlGroup& pathGroup() { return m_path_group; }

private:
    KV::Data::KvProjectDataSettings& m_project_data_settings;
    KvControlGroup m_path_group;
};
} // namespace KV::UI
