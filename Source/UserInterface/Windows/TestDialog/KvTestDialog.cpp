/*
 * Lets the user put together a self-test run and starts it. The constructor fills the two lists
 * with names from the self-test interface and sets the defaults; startTest later collects the
 * controls' states into one Run, hands it over and closes the window with 1. Test cases and data
 * sets are passed as row numbers, so the rows must keep the order in which the interface named
 * them. The toggles form two radio groups, one for what to run and one for where the data come
 * from.
 */
#include "UserInterface/Windows/TestDialog/KvTestDialog.h"

#include <algorithm>
#include <limits>

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Common/KvISelfTest.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
namespace
{
using KV::ErrorHandling::KvTryCatchWrappedCallable;

// The result is dereferenced unchecked, so the self-test interface must be available before the
// dialog is created.
KvISelfTest& selfTest()
{
    return *InterfaceManager().getInterface<KvISelfTest>();
}

// The ids are those of the suite combo box; an unknown id gives an empty text instead of an error.
juce::String suiteText(int id)
{
    static const std::map<int, juce::String> texts{{1, "Functionality / quick test"}, {2, "All tests"}};
    const auto found = texts.find(id);
    return found != texts.end() ? found->second : juce::String();
}

// Rows count from 0, so suite 1 starts with the eleventh data set and suite 2 with the first. The
// -1 for other ids matches no row and thus clears the whole list.
int defaultDataRow(int suite_id)
{
    switch (suite_id)
    {
    case 1:
        return 10;
    case 2:
        return 0;
    default:
        return -1;
    }
}
} // namespace

KvTestDialog::KvTestDialog()
{
    const int num_cpus = juce::SystemStats::getNumCpus();

    m_test_program_group.setText("Test program");
    addAndMakeVisible(m_test_program_group);
    // Radio group 1 holds this toggle and "Test case(s)", group 2 the two data sources. Turning
    // one on turns off its partner, so startTest can decide by looking at the first of them.
    createToggleButton(m_test_suite_toggle, "Test suite", 1, true, [](juce::ToggleButton&) {});

    addAndMakeVisible(m_test_suite_combo);
    // Item ids start at 1 because the combo box uses 0 for "nothing selected".
    m_test_suite_combo.addItem(suiteText(1), 1);
    m_test_suite_combo.addItem(suiteText(2), 2);
    // Installed after the asynchronous first choice, so it runs once the dialog shows.
    m_test_suite_combo.setSelectedId(1, juce::sendNotificationAsync);
    m_test_suite_combo.onChange = KvTryCatchWrappedCallable([this] { selectDefaultTestData(); });

    createToggleButton(m_test_cases_toggle, "Test case(s)", 1, false, [](juce::ToggleButton&) {});
    for (const auto& name : selfTest().testCaseNames())
        m_test_case_names.add(name);
    m_test_case_model.setOptions(m_test_case_names);
    // Working in the list selects its radio button, so ticked cases are not ignored because the
    // suite was still chosen. The partner goes off even though no notification is sent.
    m_test_case_model.setFocusCallback(
        [this] { m_test_cases_toggle.setToggleState(true, juce::dontSendNotification); });
    for (auto* list : {&m_test_case_list, &m_test_data_list})
    {
        // Both scroll bars may appear when needed, as long names can be wider than the list.
        list->getViewport()->setScrollBarsShown(true, true, false, false);
        list->setRowHeight(24);
    }
    m_test_case_list.setModel(&m_test_case_model);
    m_test_case_list.updateContent();
    addAndMakeVisible(m_test_case_list);

    m_test_data_group.setText("Test data");
    addAndMakeVisible(m_test_data_group);
    createToggleButton(m_preconfigured_toggle, "Preconfigured", 2, true, [](juce::ToggleButton&) {});
    for (const auto& name : selfTest().testDataSetNames())
        m_test_data_names.add(name);
    m_test_data_model.setOptions(m_test_data_names);
    // Same link as for the test cases: using the data list switches the source to "Preconfigured".
    m_test_data_model.setFocusCallback(
        [this] { m_preconfigured_toggle.setToggleState(true, juce::dontSendNotification); });
    m_test_data_list.setModel(&m_test_data_model);
    m_test_data_list.updateContent();
    addAndMakeVisible(m_test_data_list);

    m_select_all_button.onClick = KvTryCatchWrappedCallable(
        [this] { m_test_data_model.forEachItem([](OptionListBoxItem* item) { item->setOptionState(true); }); });
    addAndMakeVisible(m_select_all_button);
    m_clear_all_button.onClick = KvTryCatchWrappedCallable(
        [this] { m_test_data_model.forEachItem([](OptionListBoxItem* item) { item->setOptionState(false); }); });
    addAndMakeVisible(m_clear_all_button);

    for (auto* label : {&m_user_selection_label, &m_busy_thread_count_label})
    {
        // One click starts editing, and losing the focus keeps the typed text. A number is
        // therefore taken over even when the user goes straight to another control.
        label->setEditable(true, false, false);
        label->setColour(juce::Label::backgroundColourId, juce::Colours::black);
    }
    addAndMakeVisible(m_user_selection_label);
    createToggleButton(m_user_select_toggle, "User select (juce::File(s) or Folder)", 2, false,
                       [](juce::ToggleButton&) {});

    for (auto* toggle : {&m_run_in_loop_toggle, &m_show_user_interaction_toggle, &m_debug_error_texts_toggle})
        toggle->setButtonText(toggle->getText());
    addAndMakeVisible(m_run_in_loop_toggle);
    addAndMakeVisible(m_show_user_interaction_toggle);
    // Kept out of sight: given no width, this toggle would size itself to its text.
    addChildComponent(m_debug_error_texts_toggle);
    // Although hidden, this toggle still counts: startTest copies its state into the run.
    m_debug_error_texts_toggle.setToggleState(true, juce::dontSendNotification);
    m_debug_break_toggle.setToggleState(true, juce::dontSendNotification);
    addAndMakeVisible(m_debug_break_toggle);
    addAndMakeVisible(m_show_progress_bar_toggle);

    m_cpu_control_group.setText("Cpu control");
    addAndMakeVisible(m_cpu_control_group);
    m_restrict_cores_toggle.setButtonText("Restrict cores");
    addAndMakeVisible(m_restrict_cores_toggle);

    // The item id equals the number of cores, so startTest can use getSelectedId as the count
    // without parsing the text.
    for (int cores = 1; cores <= num_cpus; ++cores)
        m_cores_combo.addItem(juce::String(cores), cores);
    // This choice is also reported later from the message loop, so the handler installed on the
    // next line hears it and ticks "Restrict cores" without a click.
    m_cores_combo.setSelectedId(2, juce::sendNotificationAsync);
    m_cores_combo.onChange = [this] { m_restrict_cores_toggle.setToggleState(true, juce::dontSendNotification); };
    addAndMakeVisible(m_cores_combo);
    m_cores_combo.setEnabled(false);
    m_restrict_cores_toggle.setEnabled(false);

    m_busy_threads_toggle.setButtonText(m_busy_threads_toggle.getText());
    addAndMakeVisible(m_busy_threads_toggle);

    // The default equals the upper limit that readBusyThreadCount allows.
    m_busy_thread_count_label.setText(juce::String(num_cpus), juce::sendNotification);
    addAndMakeVisible(m_busy_thread_count_label);

    m_start_button = std::make_unique<juce::TextButton>("Start");
    m_start_button->setButtonText("Start");
    // Return starts the test as a click on the button would.
    m_start_button->addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
    // Unlike the Part's plain handler, a failure here is reported, not fatal.
    m_start_button->onClick = KvTryCatchWrappedCallable([this] { startTest(); });
    addAndMakeVisible(*m_start_button);
}

KvTestDialog::~KvTestDialog()
{
    m_start_button.reset();
    // The lists are detached from their models first, so neither can ask a model for rows while
    // the members are being destroyed, whatever their order.
    m_test_case_list.setModel(nullptr);
    m_test_data_list.setModel(nullptr);
}

// Sets up a toggle in one go and adds it to the dialog. The button is captured by reference in its
// own callback, so it must live as long as the dialog; a temporary would not do.
void KvTestDialog::createToggleButton(juce::ToggleButton& button, juce::StringRef text, int radioGroupId,
                                      bool toggleState, std::function<void(juce::ToggleButton&)> onClick)
{
    button.setButtonText(text);
    button.setRadioGroupId(radioGroupId, juce::sendNotification);
    button.setToggleState(toggleState, juce::dontSendNotification);
    button.setSize(250, 22);
    // The layout is renewed after each click, once the given handler has run.
    button.onClick = KvTryCatchWrappedCallable([this, &button, onClick = std::move(onClick)] {
        onClick(button);
        resized();
    });
    addAndMakeVisible(button);
}

// Replaces the current ticks rather than adding to them. For suite 1 row 10 is ticked and the
// others are cleared; with ten data sets or fewer nothing is ticked, and startTest then asks for a
// selection.
void KvTestDialog::selectDefaultTestData()
{
    const int default_row = defaultDataRow(m_test_suite_combo.getSelectedId());
    int row = 0;
    m_test_data_model.forEachItem([&row, default_row](OptionListBoxItem* item) {
        item->setOptionState(row == default_row);
        ++row;
    });
}

// Reads a number at the start of the text and ignores what follows: " -12abc" gives -12 and "7
// threads" gives 7. Text without a digit right after the optional sign, such as "abc", "+ 5" or an
// empty text, gives no value.
std::optional<long long> KvTestDialog::parseLeadingInteger(const juce::String& text)
{
    const std::string s = text.toStdString();
    std::size_t i = 0;
    // The cast is required: a negative char, as in UTF-8 text, is undefined behaviour for the
    // character functions.
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])) != 0)
        ++i;
    bool negative = false;
    // The sign is consumed in the same step that tests it, so i then stands on the first digit.
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (i >= s.size() || std::isdigit(static_cast<unsigned char>(s[i])) == 0)
        return std::nullopt;
    long long value = 0;
    // Capping after each digit keeps value * 10 + 9 far inside a long long, however many digits
    // follow. "99999999999" reaches 9999999999 at the tenth digit, is cut to 2147483647, and is
    // cut to that again after the eleventh.
    constexpr long long limit = std::numeric_limits<int>::max();
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) != 0; ++i)
        value = std::min(limit, value * 10 + (s[i] - '0'));
    return negative ? -value : value;
}

// Turns the label's text into a count between 0 and the number of processors: with 8 processors
// "20" gives 8 and "-3" gives 0. Unreadable text is logged and counts as 0, so a typing error does
// not stop the run.
int KvTestDialog::readBusyThreadCount() const
{
    const auto parsed = parseLeadingInteger(m_busy_thread_count_label.getText());
    if (!parsed)
    {
        KV_LOG(Warning, Test, "Busy thread count is not a number: \"" << m_busy_thread_count_label.getText() << "\"");
        return 0;
    }
    // More busy threads than processors would only stall the machine.
    return static_cast<int>(std::clamp<long long>(*parsed, 0, juce::SystemStats::getNumCpus()));
}

// Collects the run completely before checking it, so leaving early has no effect on the self-test.
void KvTestDialog::startTest()
{
    KvISelfTest::Run run;
    if (m_test_suite_toggle.getToggleState())
    {
        // Any id other than 2, even "nothing selected", means the quick suite.
        run.program = m_test_suite_combo.getSelectedId() == 2 ? KvISelfTest::Program::AllTests
                                                               : KvISelfTest::Program::QuickSuite;
    }
    else
    {
        // The states are in row order, so each ticked index refers to the same position in
        // testCaseNames.
        const juce::Array<bool> ticked = m_test_case_model.getOptionStates();
        run.program = KvISelfTest::Program::TestCases;
        for (int row = 0; row < ticked.size(); ++row)
            if (ticked[row])
                run.case_rows.push_back(row);
    }

    run.loop_mode = m_run_in_loop_toggle.getToggleState();
    run.show_progress_bar = m_show_progress_bar_toggle.getToggleState();
    run.show_interaction_window = m_show_user_interaction_toggle.getToggleState();
    run.show_debug_error_text = m_debug_error_texts_toggle.getToggleState();
    run.restrict_max_cores = m_restrict_cores_toggle.getToggleState();
    // Both counts are copied whatever their toggles say; the flags set beside them travel along in
    // the run.
    run.num_max_cores = m_cores_combo.getSelectedId();
    run.use_busy_threads = m_busy_threads_toggle.getToggleState();
    run.num_busy_threads = readBusyThreadCount();
    run.debug_break = m_debug_break_toggle.getToggleState();

    if (m_preconfigured_toggle.getToggleState())
    {
        const juce::Array<bool> ticked = m_test_data_model.getOptionStates();
        // The second bound keeps a row without a known name out of the run.
        for (int row = 0; row < ticked.size() && row < m_test_data_names.size(); ++row)
            if (ticked[row])
                run.data_set_rows.push_back(row);
    }
    else if (m_user_select_toggle.getToggleState())
    {
        KV_ASSERT(!"Not yet implemented");
    }

    // Without test data the run is not handed over and the dialog stays open, so the user can
    // correct the selection. The message box is asynchronous and does not block here.
    if (run.data_set_rows.empty())
    {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Error",
                                               "No test data selected. Select at least one.", "Ok");
        return;
    }

    // The run is handed over first; if that throws, the dialog remains open and the wrapper around
    // the click reports the error.
    selfTest().startTest(run);
    closeWithResult(1);
}

void KvTestDialog::closeWithResult(int result)
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}

// Each call places its second component relative to its first, so the order below is part of the
// layout: a control moved ahead of its anchor would use the anchor's old position.
void KvTestDialog::resized()
{
    using L = KvLayout;
    const float d4 = styleDimension(4);
    const float d5 = styleDimension(5);
    const float d7 = styleDimension(7);

    m_test_program_group.setSize(285, 340);
    L::relative(this, m_test_program_group, L::AlignLeftEdge | L::AlignTopEdge, 20, 20);
    m_test_suite_toggle.setSize(190, 30);
    L::relative(m_test_program_group, m_test_suite_toggle, L::AlignLeftEdge | L::AlignTopEdge, d4, d4);
    m_test_suite_combo.setSize(190, 30);
    L::relative(m_test_suite_toggle, m_test_suite_combo, L::AttachBelow | L::AlignLeftEdge, d4, 0);
    m_test_cases_toggle.setSize(190, 30);
    // The negative offset takes back the indent of the combo box, so both radio buttons share one
    // left edge.
    L::relative(m_test_suite_combo, m_test_cases_toggle, L::AttachBelow | L::AlignLeftEdge, -d4, 0);
    m_test_case_list.setSize(190, 220);
    L::relative(m_test_cases_toggle, m_test_case_list, L::AttachBelow | L::AlignLeftEdge, d4, 0);

    m_test_data_group.setSize(330, 460);
    L::relative(m_test_program_group, m_test_data_group, L::AttachRight | L::AlignTopEdge, d5, 0);
    m_preconfigured_toggle.setSize(100, 30);
    L::relative(m_test_data_group, m_preconfigured_toggle, L::AlignLeftEdge | L::AlignTopEdge, d4, d4);
    m_test_data_list.setSize(230, 300);
    L::relative(m_preconfigured_toggle, m_test_data_list, L::AttachBelow | L::AlignLeftEdge, d4, 0);
    // Half the list's width less 5: a list 230 wide gives buttons of 110, which leaves space
    // between the two.
    m_clear_all_button.setSize(m_test_data_list.getWidth() / 2 - 5, 25);
    L::relative(m_test_data_list, m_clear_all_button, L::AttachBelow | L::AlignLeftEdge, 0, -d7);
    L::relative(m_clear_all_button, m_select_all_button, L::AttachRight | L::EqualSize | L::AlignTopEdge, d7 + 3, 0);
    m_user_select_toggle.setSize(200, 30);
    L::relative(m_clear_all_button, m_user_select_toggle, L::AttachBelow | L::AlignLeftEdge, -d4, d7);
    m_user_selection_label.setSize(m_test_data_list.getWidth(), 30);
    L::relative(m_user_select_toggle, m_user_selection_label, L::AttachBelow | L::AlignLeftEdge, d4, 0);

    m_cpu_control_group.setSize(285, 100);
    L::relative(m_test_program_group, m_cpu_control_group, L::AttachBelow | L::AlignLeftEdge, 0, d5);
    m_restrict_cores_toggle.setSize(100, 30);
    L::relative(m_cpu_control_group, m_restrict_cores_toggle, L::AlignLeftEdge | L::AlignTopEdge, d4, d4);
    m_cores_combo.setSize(50, 20);
    L::relative(m_restrict_cores_toggle, m_cores_combo, L::AttachRight | L::AlignTopEdge, 3 * d4, 0);
    m_busy_threads_toggle.setSize(150, 30);
    L::relative(m_restrict_cores_toggle, m_busy_threads_toggle, L::AttachBelow | L::AlignLeftEdge, 0, 0);
    m_busy_thread_count_label.setSize(50, 30);
    L::relative(m_cores_combo, m_busy_thread_count_label, L::AttachBelow | L::AlignLeftEdge, 0, 0);
    // The height set earlier is provisional, since only the top left corner was needed until now.
    // Both upper groups start at 20, so subtracting 20 from the lower group's bottom edge makes
    // the columns end level: a bottom at 470 gives a height of 450.
    m_test_data_group.setSize(330, m_cpu_control_group.getY() + m_cpu_control_group.getHeight() - 20);

    m_run_in_loop_toggle.setSize(190, 30);
    L::relative(m_busy_threads_toggle, m_run_in_loop_toggle, L::AttachBelow | L::AlignLeftEdge, 0, d4);
    L::relative(m_run_in_loop_toggle, m_show_user_interaction_toggle,
                L::AttachBelow | L::EqualSize | L::AlignLeftEdge, 0, 0);
    m_debug_error_texts_toggle.setSize(0, 30);
    L::relative(m_show_user_interaction_toggle, m_debug_error_texts_toggle, L::AttachBelow | L::AlignLeftEdge, 0, 0);
    // Two anchors are combined: this call takes size and top edge from the toggle on the left, the
    // next one the left edge from the data column.
    L::relative(m_run_in_loop_toggle, m_show_progress_bar_toggle, L::EqualSize | L::AlignTopEdge, 0, 0);
    L::relative(m_user_select_toggle, m_show_progress_bar_toggle, L::AlignLeftEdge, 0, 0);
    L::relative(m_show_user_interaction_toggle, m_debug_break_toggle, L::EqualSize | L::AlignTopEdge, 0, 0);
    L::relative(m_user_select_toggle, m_debug_break_toggle, L::AlignLeftEdge, 0, 0);

    // The button is created last in the constructor and released first in the destructor, so a
    // layout outside that span finds none.
    if (m_start_button != nullptr)
    {
        m_start_button->setSize(200, 40);
        L::relative(this, *m_start_button, L::CenterHorizontally | L::AlignBottomEdge, 0, 40);
    }
}
} // namespace KV::UI
