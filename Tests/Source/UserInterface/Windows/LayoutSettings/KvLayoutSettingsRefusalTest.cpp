#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "SignalProcessing/Layout/Handler/KvGrooveSettingsCheck.h"
#include "Support/UI/KvScreenCapture.h"
#include "UserInterface/Controls/KvControlGroup.h"
#include "UserInterface/Controls/KvRotaryRow.h"
#include "UserInterface/Controls/KvSegmentedControl.h"
#include "Source/UserInterface/Windows/LayoutSettings/KvLayoutSettingsTestSupport.h"

namespace
{
using KV::Data::KvLatheModel;
using KV::Data::KvPitchComputer;
using KV::UI::KvLayoutSettingsDialog;
using RecordLayoutControl = KV::UI::KvSegmentedControl<KV::Data::KvSettingsEnumItem<KV::Data::KvRecordLayout>>;

constexpr double sample_rate = 44100.0;
const juce::String separator = juce::String::fromUTF8(" \xe2\x80\xba ");

// A project of one lathe with one setting out of range, and a value to type
// where the message of its refusal says to change it.
struct RefusalCase
{
    std::string name;
    KvLatheModel lathe;
    std::function<void(KV::Data::KvLayoutSettings&)> put_out_of_range;
    juce::String typed;
    // Written to the artefacts for a look at the way the message describes.
    bool screenshot = false;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c)
{
    return out << c.name;
}

template <class Item>
std::function<void(KV::Data::KvLayoutSettings&)> put(Item KV::Data::KvLayoutSettings::*record, double value,
                                                     auto member)
{
    return [record, value, member](KV::Data::KvLayoutSettings& layout)
    {
        auto& item = (layout.*record).*member;
        item.getValueRefForDocument() = std::remove_cvref_t<decltype(item.get())>(value);
    };
}

// Every setting the check holds a bound on, out of range in a project of
// each lathe the dialog offers (the offsets weigh the next turn only in the
// VMS 80 layout, the lead-in lasts a number of revolutions only in the
// VMS 66/70 one).
std::vector<RefusalCase> refusalCases()
{
    using L = KV::Data::KvLayoutSettings;
    using Lathe = KV::Data::KvLatheSettings;
    using Pitch = KV::Data::KvPitchControlSettings;
    using Record = KV::Data::KvRecordSettings;
    using Groove = KV::Data::KvGrooveSettings;
    std::vector<RefusalCase> cases;
    const std::vector<std::pair<KvLatheModel, const char*>> lathes = {{KvLatheModel::VMS80, "Vms80"},
                                                                      {KvLatheModel::VMS70, "Vms70"}};
    for (const auto& [lathe, lathe_name] : lathes)
    {
        const bool vms80 = lathe == KvLatheModel::VMS80;
        const std::string prefix = std::string(lathe_name) + "_";
        const std::vector<RefusalCase> settings = {
            {"InputSensitivity", lathe, put(&L::m_lathe_settings, -1e300, &Lathe::m_input_sensitivity), "0"},
            {"PeakVelocity", lathe, put(&L::m_lathe_settings, 0.0, &Lathe::m_peak_velocity), "8"},
            {"LeadInStartDiameter", lathe, put(&L::m_record_settings, 1e300, &Record::m_lead_in_start_diameter),
             "297.6"},
            {"LeadInEndDiameter", lathe, put(&L::m_record_settings, 1e300, &Record::m_lead_in_end_diameter), "292.1"},
            {"AudioEndDiameter", lathe, put(&L::m_record_settings, 1e300, &Record::m_audio_end_diameter), "120.6"},
            {"LockOutDiameter", lathe, put(&L::m_record_settings, 0.0, &Record::m_lock_out_diameter), "106.4"},
            {"BasicWidth", lathe, put(&L::m_groove_settings, 0.0, &Groove::m_basic_width), "50"},
            {"SecondWidth", lathe, put(&L::m_groove_settings, 0.0, &Groove::m_second_width), "75", !vms80},
            {"MinLand", lathe, put(&L::m_pitch_control_settings, -0.001, &Pitch::m_min_land), "10"},
            {"MarkerPitch", lathe, put(&L::m_groove_settings, 1e300, &Groove::m_marker_pitch), "1.2"},
            {"LeadOutPitch", lathe, put(&L::m_groove_settings, 0.0, &Groove::m_lead_out_pitch), "6.4", !vms80},
            {"MinDepthReduction", lathe, put(&L::m_pitch_control_settings, -0.001, &Pitch::m_min_depth_reduction),
             "5"},
            {"LeadInPitch", lathe, put(&L::m_groove_settings, 0.0, &Groove::m_lead_in_pitch), "1.2", vms80},
        };
        for (auto c : settings)
        {
            c.name = prefix + c.name;
            cases.push_back(std::move(c));
        }
        if (vms80)
        {
            // The dialog's copy holds no value outside the pool of its
            // offsets: it keeps its own, 0 dB, and a change is to another.
            cases.push_back({prefix + "VerticalOffset", lathe,
                             put(&L::m_pitch_control_settings, 1e300, &Pitch::m_vertical_offset), "0.5"});
            cases.push_back({prefix + "LateralOffset", lathe,
                             put(&L::m_pitch_control_settings, 1e300, &Pitch::m_lateral_offset), "0.5"});
        }
        else
            cases.push_back({prefix + "LeadInRevolutions", lathe,
                             put(&L::m_groove_settings, 0.0, &Groove::m_lead_in_revolutions), "3"});
    }
    return cases;
}

// The first component below root (root included) that is a T and matches.
template <class T>
T* findComponent(juce::Component& root, const std::function<bool(T&)>& matches)
{
    if (auto* found = dynamic_cast<T*>(&root); found != nullptr && matches(*found))
        return found;
    for (auto* child : root.getChildren())
        if (auto* found = findComponent<T>(*child, matches))
            return found;
    return nullptr;
}

// The control on screen whose name label reads name.
juce::Component* controlNamed(juce::Component& root, const juce::String& name)
{
    auto* label = findComponent<juce::Label>(
        root, [&name](juce::Label& each) { return each.isShowing() && each.getText() == name; });
    return label != nullptr ? label->getParentComponent() : nullptr;
}

// The group on screen whose title reads title: its title is a label of its own.
KV::UI::KvControlGroup* groupTitled(juce::Component& root, const juce::String& title)
{
    return findComponent<KV::UI::KvControlGroup>(
        root,
        [&title](KV::UI::KvControlGroup& group)
        {
            if (!group.isShowing())
                return false;
            for (auto* child : group.getChildren())
                if (auto* label = dynamic_cast<juce::Label*>(child); label != nullptr && label->getText() == title)
                    return true;
            return false;
        });
}

class KvLayoutSettingsRefusalTest : public KV::Test::KvLayoutSettingsTest,
                                    public ::testing::WithParamInterface<RefusalCase>
{
protected:
    static std::optional<KV::SignalProcessing::KvGrooveSettingsCheck::Finding> projectFinding()
    {
        std::optional<KV::SignalProcessing::KvGrooveSettingsCheck::Finding> finding;
        KV::Test::withProject(KV::ProjectHandling::AccessType::Read,
                              [&finding](const auto& access)
                              {
                                  finding = KV::SignalProcessing::KvGrooveSettingsCheck::findOutOfRange(
                                      access.getProjectSettingsConst(), sample_rate);
                              });
        return finding;
    }

    // Chooses a value in the control named setting as the user does: the
    // entry of its list, or its button of that text.
    static void choose(juce::Component& root, const juce::String& setting, const juce::String& value)
    {
        auto* control = controlNamed(root, setting);
        ASSERT_NE(control, nullptr) << "no control named " << setting;
        if (auto* combo = findComponent<juce::ComboBox>(*control, [](juce::ComboBox&) { return true; }))
        {
            int id = 0;
            for (int i = 0; i < combo->getNumItems(); ++i)
                if (combo->getItemText(i) == value)
                    id = combo->getItemId(i);
            ASSERT_NE(id, 0) << setting << " offers no " << value;
            combo->setSelectedId(id, juce::sendNotificationSync);
        }
        else
        {
            auto* button = findComponent<juce::Button>(
                *control, [&value](juce::Button& each) { return each.isShowing() && each.getButtonText() == value; });
            ASSERT_NE(button, nullptr) << setting << " offers no " << value;
            KV::Test::clickMouse(*button);
        }
        ASSERT_TRUE(KV::Test::deliverPendingMessages());
        ASSERT_TRUE(KV::Test::deliverPosted());
    }
};

// The message's place, followed as a user reads it in the dialog of the
// project's lathe: what it says to choose first, the group (and the window
// opened from it), the control of the setting's name there; a value typed
// into it, the lathe chosen back where it says so and the settings applied
// leave the project's lathe as it was and nothing out of range.
TEST_P(KvLayoutSettingsRefusalTest, TheMessageLeadsToAControlOfTheSetting)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    const auto& c = GetParam();
    changeProject(
        [&c](KV::Data::KvProjectSettings& project)
        {
            auto& lathe = project.m_layout_settings.m_lathe_settings;
            lathe.m_lathe_model.getValueRefForDocument() = c.lathe;
            lathe.m_pitch_computer.getValueRefForDocument() =
                c.lathe == KvLatheModel::VMS80 ? KvPitchComputer::VMS80 : KvPitchComputer::Pitch18;
            c.put_out_of_range(project.m_layout_settings);
        });
    const auto finding = projectFinding();
    ASSERT_TRUE(finding.has_value());
    SCOPED_TRACE(finding->place);

    // "Rudizur Ovure Settings › group[ › window][ once S is set to V[ (and back to B before ...)]]"
    juce::String place = juce::String::fromUTF8(finding->place.c_str());
    const juce::String title = "Rudizur Ovure Settings" + separator;
    ASSERT_TRUE(place.startsWith(title));
    place = place.substring(title.length());
    const juce::String path = place.upToFirstOccurrenceOf(" once ", false, false);
    const juce::String condition = place.fromFirstOccurrenceOf(" once ", false, false);
    const juce::String back = condition.fromFirstOccurrenceOf(" (and back to ", false, false)
                                  .upToFirstOccurrenceOf(" before the settings are applied)", false, false);

    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    if (condition.isNotEmpty())
        choose(*dialog, condition.upToFirstOccurrenceOf(" is set to ", false, false),
               condition.fromFirstOccurrenceOf(" is set to ", false, false)
                   .upToFirstOccurrenceOf(" (and back to ", false, false));
    ASSERT_FALSE(HasFatalFailure());

    juce::StringArray groups;
    for (juce::String rest = path; rest.isNotEmpty(); rest = rest.fromFirstOccurrenceOf(separator, false, false))
        groups.add(rest.upToFirstOccurrenceOf(separator, false, false));
    auto* group = groupTitled(*dialog, groups[0]);
    ASSERT_NE(group, nullptr) << "no group " << groups[0];
    juce::Component* container = group;
    juce::Component::SafePointer<juce::DialogWindow> window;
    if (groups.size() == 2)
    {
        auto* layout = findComponent<RecordLayoutControl>(*group, [](RecordLayoutControl&) { return true; });
        ASSERT_NE(layout, nullptr);
        ASSERT_TRUE(layout->extraButton().isShowing());
        KV::Test::clickMouse(layout->extraButton());
        auto* modal = juce::ModalComponentManager::getInstance();
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([modal] { return modal->getNumModalComponents() == 1; }));
        window = dynamic_cast<juce::DialogWindow*>(modal->getModalComponent(0));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->getName(), groups[1]);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&window] { return window->isShowing(); }));
        container = window->getContentComponent();
    }
    auto* row = dynamic_cast<KV::UI::KvRotaryRow*>(controlNamed(*container, juce::String::fromUTF8(finding->setting.c_str())));
    ASSERT_NE(row, nullptr) << "no control named " << finding->setting;
    if (c.screenshot)
    {
        const juce::Image shot = KV::Test::captureWhenScreenShows(*dialog);
        KV::Test::writeArtefact(shot, juce::String("refused_") + c.name + ".png");
    }

    auto* rows = dynamic_cast<KV::UI::KvControlGroup*>(row->getParentComponent());
    ASSERT_NE(rows, nullptr);
    int index = 0;
    while (index < rows->getNumControls() && rows->getControl(index) != row)
        ++index;
    typeInto(*rows, index, c.typed);
    if (window != nullptr)
    {
        window->exitModalState(1);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&window] { return window == nullptr; }));
    }
    if (back.isNotEmpty())
        choose(*dialog, "Lathe Emulation", back);
    ASSERT_FALSE(HasFatalFailure());
    KV::Test::clickMouse(dialog->applyButton());
    ASSERT_TRUE(KV::Test::deliverPendingMessages());

    EXPECT_EQ(projectLayout().m_lathe_settings.m_lathe_model.get(), c.lathe);
    const auto after = projectFinding();
    EXPECT_FALSE(after.has_value()) << after->setting << " " << after->value << " " << after->range;
}

INSTANTIATE_TEST_SUITE_P(EverySetting, KvLayoutSettingsRefusalTest, ::testing::ValuesIn(refusalCases()),
                         [](const auto& info) { return info.param.name; });
} // namespace
