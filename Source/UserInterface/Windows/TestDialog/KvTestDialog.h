#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvToggleButton.h"
#include "UserInterface/Windows/TestDialog/OptionListBoxModel.h"

namespace KV::UI
{
// Front end of the automated self-test: what to run, on which data sets and
// with which options. Start posts the choice as RunTest and closes.
class KvTestDialog final : public juce::Component, public KvUIComponent
{
public:
    KvTestDialog();
    ~KvTestDialog() override;

    void resized() override;

    void startTest();
    void selectDefaultTestData();

    // The leading base-10 number of a count typed by the user, like std::stoi
    // but without exceptions; empty when the text starts with no number.
    static std::optional<long long> parseLeadingInteger(const juce::String& text);

private:
    void createToggleButton(juce::ToggleButton& button, juce::StringRef text, int radioGroupId, bool toggleState,
                            std::function<void(juce::ToggleButton&)> onClick);
    void closeWithResult(int result);
    int readBusyThreadCount() const;

    juce::ComboBox m_test_suite_combo;
    juce::ComboBox m_cores_combo;
    juce::GroupComponent m_test_program_group;
    juce::GroupComponent m_cpu_control_group;
    juce::GroupComponent m_test_data_group;
    juce::ToggleButton m_preconfigured_toggle;
    juce::ToggleButton m_user_select_toggle;
    juce::ToggleButton m_test_suite_toggle;
    juce::ToggleButton m_test_cases_toggle;
    KvToggleButton m_run_in_loop_toggle{"Run in loop"};
    KvToggleButton m_show_user_interaction_toggle{"Show user interaction windows"};
    KvToggleButton m_debug_error_texts_toggle{"Use debug error texts"};
    KvToggleButton m_restrict_cores_toggle{"Restrict max. cores"};
    KvToggleButton m_busy_threads_toggle{"Use busy threads"};
    KvToggleButton m_show_progress_bar_toggle{"Show progress bar"};
    KvToggleButton m_debug_break_toggle{"Debug break"};
    juce::TextButton m_select_all_button{"Select all"};
    juce::TextButton m_clear_all_button{"Clear all"};
    std::unique_ptr<juce::TextButton> m_start_button;
    juce::StringArray m_test_case_names;
    juce::ListBox m_test_case_list;
    OptionListBoxModel m_test_case_model;
    juce::StringArray m_test_data_names;
    juce::ListBox m_test_data_list;
    OptionListBoxModel m_test_data_model;
    juce::Label m_busy_thread_count_label;
    juce::Label m_user_selection_label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KvTestDialog)
};
} // namespace KV::UI
