/*
 * Checks what the general settings panel and the default paths panel show for given settings
 * objects. Each test fills or default-constructs the objects, builds the panel over them, gives it
 * a size, calls updateControls and then reads the controls back through their groups. The settings
 * are declared before the panel, so they outlive it.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/ProjectData/ApplicationSettings/KvGeneralSettings.h"
#include "Components/ProjectData/ApplicationSettings/KvProjectDataSettings.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Controls/KvDropdownControl.h"
#include "UserInterface/Controls/KvFileControl.h"
#include "UserInterface/Controls/KvTextControl.h"
#include "UserInterface/Windows/ApplicationSettings/KvGeneralSettingsComponent.h"
#include "UserInterface/Windows/ApplicationSettings/KvProjectDataSettingsComponent.h"

namespace
{
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using KvGeneralSettingsComponentTest = KV::Test::KvUITest;
using DisplayUnitsDropdown = KV::UI::KvDropdownControl<decltype(KV::Data::KvGeneralSettings::m_display_units)>;

// Imperial units show as the second of the two entries; a second
// updateControls replaces the rows instead of adding to them; an empty studio
// text is an empty editor 100 pixels high.
TEST_F(KvGeneralSettingsComponentTest, ShowsTheCopysValuesOnceHoweverOftenItIsRebuilt)
{
    KV::Data::KvGeneralSettings general;
    KV::Data::KvProjectDataSettings project_data;
    // Set before the panel is built, so that the first fill of the dropdown already has to pick
    // the second entry.
    ASSERT_TRUE(general.m_display_units.set(KV::Data::KvDisplayUnits::Imperial, ChangeOptions::None,
                                            ChangeSource::Setter));
    KV::UI::KvGeneralSettingsComponent panel(general, project_data);
    panel.setSize(618, 322);
    panel.updateControls();

    // One row in each group: rows that were added a second time instead of replaced would make
    // these counts 2.
    ASSERT_EQ(panel.userInterfaceGroup().getNumControls(), 1);
    ASSERT_EQ(panel.miscellaneousGroup().getNumControls(), 1);
    // The cast succeeds only for a dropdown made for the exact type of m_display_units, so it
    // checks the kind of control as well as fetching it.
    auto* dropdown = dynamic_cast<DisplayUnitsDropdown*>(panel.userInterfaceGroup().getControl(0));
    ASSERT_NE(dropdown, nullptr);
    EXPECT_EQ(dropdown->nameLabel().getText(), "Display Units");
    ASSERT_EQ(dropdown->comboBox().getNumItems(), 2);
    EXPECT_EQ(dropdown->comboBox().getItemText(0), "Metric");
    EXPECT_EQ(dropdown->comboBox().getItemText(1), "Imperial");
    EXPECT_EQ(dropdown->comboBox().getSelectedItemIndex(), 1);

    auto* studio = dynamic_cast<KV::UI::KvTextControl*>(panel.miscellaneousGroup().getControl(0));
    ASSERT_NE(studio, nullptr);
    EXPECT_EQ(studio->nameLabel().getText(), "Studio Info");
    EXPECT_TRUE(studio->editor().getText().isEmpty());
    EXPECT_EQ(studio->getHeight(), 100);
    EXPECT_TRUE(studio->editor().isMultiLine());

    // Groups: the panel's width, 20 pixels apart.
    EXPECT_EQ(panel.userInterfaceGroup().getX(), 0);
    EXPECT_EQ(panel.userInterfaceGroup().getY(), 0);
    EXPECT_EQ(panel.userInterfaceGroup().getWidth(), 618);
    // Measured from the bottom of the first group, so the check holds whatever height that group
    // has.
    EXPECT_EQ(panel.miscellaneousGroup().getY(), panel.userInterfaceGroup().getBottom() + 20);
    EXPECT_EQ(panel.miscellaneousGroup().getWidth(), 618);
    // Compares addresses: the panel must hand back the very object it was given, not an equal
    // copy.
    EXPECT_EQ(&panel.projectDataSettings(), &project_data);
}

// The default folders, in the order audio, project, temporary, each showing
// "Default (...)" while it holds its default.
TEST_F(KvGeneralSettingsComponentTest, TheDefaultPathsPanelShowsTheThreeFoldersInOrder)
{
    KV::Data::KvProjectDataSettings project_data;
    KV::UI::KvProjectDataSettingsComponent panel(project_data);
    panel.setSize(600, 200);
    panel.updateControls();
    ASSERT_EQ(panel.pathGroup().getNumControls(), 3);
    const char* names[] = {"Audio Files", "Project Files", "Temporary Project Data"};
    for (int i = 0; i < 3; ++i)
    {
        auto* control = dynamic_cast<KV::UI::KvFileControl*>(panel.pathGroup().getControl(i));
        // Stops the test before a missing control or one of another type is dereferenced.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->nameLabel().getText(), names[i]);
        // Just the prefix is compared, as the folder inside the brackets depends on the machine;
        // the full text is printed on failure.
        EXPECT_TRUE(control->pathLabel().getText().startsWith("Default (")) << control->pathLabel().getText();
    }
    EXPECT_EQ(panel.pathGroup().getBounds().getWidth(), 600);
}
} // namespace
