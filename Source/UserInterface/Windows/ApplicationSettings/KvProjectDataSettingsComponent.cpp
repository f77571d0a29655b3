/*
 * Shows one group with three folder rows, each bound to one path of the settings record handed in.
 * The constructor makes the group visible and calls updateControls(), which rebuilds the rows and
 * ends with a layout pass. Paths are neither checked nor saved by this code.
 */
#include "UserInterface/Windows/ApplicationSettings/KvProjectDataSettingsComponent.h"

#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Controls/KvFileControl.h"

namespace KV::UI
{
KvProjectDataSettingsComponent::KvProjectDataSettingsComponent(KV::Data::KvProjectDataSettings& project_data)
    : m_project_data_settings(project_data)
{
    addAndMakeVisible(m_path_group);
    updateControls();
}

KvProjectDataSettingsComponent::~KvProjectDataSettingsComponent() = default;

void KvProjectDataSettingsComponent::updateControls()
{
    namespace Text = KV::Resources;
    // Has to stay in scope until the last row is built, since controls stamp their writes with the
    // action current at their construction.
    KV::Data::KvNotificationChangeInfo change_info(KV::Data::KvNotificationAction::ApplicationSettingsDialog_General);

    m_path_group.setGroupTitle(Text::translate(Text::TextIdDialogApplicationSettingsDataPathGroup));
    // Clearing first makes a repeated call replace the three rows instead of adding three more.
    m_path_group.clearControls();
    m_path_group.addControl(
        new KvFileControl(m_project_data_settings.m_default_audio_data_directory,
                          Text::translate(Text::TextIdDialogApplicationSettingsDefaultDirectoryAudioFiles)),
        0);
    m_path_group.addControl(
        new KvFileControl(m_project_data_settings.m_default_project_data_directory,
                          Text::translate(Text::TextIdDialogApplicationSettingsDefaultDirectoryProjectFiles)),
        0);
    m_path_group.addControl(
        new KvFileControl(m_project_data_settings.m_default_temp_data_directory,
                          Text::translate(Text::TextIdDialogApplicationSettingsDefaultDirectoryTemporaryFiles)),
        0);
    resized();
}

void KvProjectDataSettingsComponent::resized()
{
    // Only position and width are set here; the group keeps its own height.
    KvLayout::relative(this, m_path_group, KvLayout::AlignTopEdge | KvLayout::AlignLeftEdge | KvLayout::EqualWidth, 0,
                       0);
}
} // namespace KV::UI
