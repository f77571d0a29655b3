/*
 * Fills a settings page with two groups stacked on top of each other, the display units above and
 * the studio information below. updateControls() empties and refills both groups and ends with a
 * layout pass, so its callers need no separate resized(). The controls work on the records passed
 * to the constructor, which the page refers to and does not own.
 */
#include "UserInterface/Windows/ApplicationSettings/KvGeneralSettingsComponent.h"

#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Controls/KvDropdownControl.h"
#include "UserInterface/Controls/KvTextControl.h"

namespace KV::UI
{
namespace
{
// Height in pixels handed over with the text control; the dropdown is added with 0 instead.
constexpr int studio_info_height = 100;
} // namespace

KvGeneralSettingsComponent::KvGeneralSettingsComponent(KV::Data::KvGeneralSettings& general,
                                                       KV::Data::KvProjectDataSettings& project_data)
    : m_general_settings(general), m_project_data_settings(project_data)
{
    addAndMakeVisible(m_user_interface_group);
    addAndMakeVisible(m_miscellaneous_group);
    updateControls();
}

KvGeneralSettingsComponent::~KvGeneralSettingsComponent() = default;

void KvGeneralSettingsComponent::updateControls()
{
    // The controls stamp their writes with the action current when they are built.
    KV::Data::KvNotificationChangeInfo change_info(KV::Data::KvNotificationAction::ApplicationSettingsDialog_General);

    m_user_interface_group.setGroupTitle(
        KV::Resources::translate(KV::Resources::TextIdDialogApplicationSettingsUserInterfaceGroup));
    // Without this a second call would add the same row again below the old one.
    m_user_interface_group.clearControls();
    m_user_interface_group.addControl(
        new KvDropdownControl<decltype(m_general_settings.m_display_units)>(m_general_settings.m_display_units), 0);

    m_miscellaneous_group.setGroupTitle(
        KV::Resources::translate(KV::Resources::TextIdDialogApplicationSettingsMiscellaneousGroup));
    m_miscellaneous_group.clearControls();
    m_miscellaneous_group.addControl(new KvTextControl(m_general_settings.m_studio_info), studio_info_height);
    resized();
}

void KvGeneralSettingsComponent::resized()
{
    // The upper group has to be placed first, because the lower one takes its left edge, its width
    // and its top from it.
    KvLayout::relative(this, m_user_interface_group,
                       KvLayout::AlignTopEdge | KvLayout::AlignLeftEdge | KvLayout::EqualWidth, 0, 0);
    KvLayout::relative(m_user_interface_group, m_miscellaneous_group,
                       KvLayout::AttachBelow | KvLayout::AlignLeftEdge | KvLayout::EqualWidth, 0, styleDimension(5));
}
} // namespace KV::UI
