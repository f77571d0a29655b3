/*
 * Shows the assertion mode, core limit and busy-thread count of the running process and writes
 * them back when Ok is pressed. The constructor fills the controls from KvAssertionControl and the
 * shared KvTestingCpuUtil; from then on the edits live in the controls alone. Ok runs
 * applySettings, which reads the controls back, and then closeDialog, while Cancel and a matching
 * CloseDialog message go to closeDialog directly. The settings themselves are held outside the
 * dialog, so they stay in force after it has closed.
 */
#include "UserInterface/Windows/DebugSettings/KvDebugSettingsDialog.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Threading/KvTestingCpuUtil.h"
#include "Logging/KvLog.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/KvAssertionControl.h"
#include "Utilities/Singleton.h"

namespace KV::UI
{
namespace
{
using AssertionMode = KV::Util::KvAssertionControl::AssertionMode;

// Buttons under one parent that share a non-zero group id switch each other off, which makes the
// five assertion toggles exclusive. The two CPU toggles get no group id here and stay independent.
constexpr int assert_mode_radio_group = 1001;

KV::Test::KvTestingCpuUtil& cpuUtil()
{
    return Orlisk::Lib::Util::Singleton<KV::Test::KvTestingCpuUtil>::getInstance();
}

// A count field's number; text that does not start with one is logged and
// leaves the setting as it is.
std::optional<int> countOf(const juce::Label& field, const char* what)
{
    const juce::String text = field.getText();
    // Blanks around the number are dropped before the check, so " 6 " gives 6.
    const juce::String trimmed = text.trim();
    // One leading minus is skipped for the check only: "-3" leaves "3", passes and comes back as
    // -3. Bringing the number into range is left to the code that uses it.
    const juce::String digits = trimmed.startsWithChar('-') ? trimmed.substring(1) : trimmed;
    // getIntValue gives 0 for text without a number, which would look like a typed 0, so that case
    // is caught first. Only the first character is tested: "4 cores" passes and gives 4, while
    // "abc", "-" and an empty field give no value.
    if (digits.isEmpty() || !juce::CharacterFunctions::isDigit(digits[0]))
    {
        KV_LOG(Warning, Test,
               what << " \"" << text.toStdString() << "\" is not a number; the setting is left as it is.");
        return std::nullopt;
    }
    return trimmed.getIntValue();
}
} // namespace

KvDebugSettingsDialog::KvDebugSettingsDialog()
    : KvIDialogBase(KvDialogId::DebugSettings),
      m_max_cpu_cores_toggle("Number of maximum CPU cores"),
      m_busy_threads_toggle("Use busy threads"),
      m_assert_enabled_toggle("Enabled"),
      m_assert_disabled_toggle("Disabled"),
      m_assert_throw_error_toggle("Throw KvError via EH"),
      m_assert_throw_exception_toggle("Throw c++ exception"),
      m_assert_debug_break_toggle("debug break")
{
    // From here on the message handler can call into this object, until stopListening in the
    // destructor.
    KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvDebugSettingsDialog::handleMessageCloseDialog);
    auto& cpu = cpuUtil();

    m_max_cpu_cores_toggle.setText("Number of maximum CPU cores");
    m_max_cpu_cores_toggle.setToggleState(cpu.isCpuCoresRestricted(), juce::dontSendNotification);
    addAndMakeVisible(m_max_cpu_cores_toggle);

    // Each field shows the count in force, or the logical processors.
    const auto setUpCountField = [this](juce::Label& field, int count) {
        field.setColour(juce::Label::textColourId, styleColour(25));
        // A count of 0 means that no number is set: with 8 logical processors the field then
        // starts at 8, while a count of 3 shows 3.
        field.setText(juce::String(count > 0 ? count : juce::SystemStats::getNumCpus()), juce::sendNotification);
        // A single click opens the editor, and losing the focus keeps the typed text, so clicking
        // elsewhere after typing does not discard it.
        field.setEditable(true, false, false);
        addAndMakeVisible(field);
    };
    setUpCountField(m_max_cpu_cores_label, cpu.getNumMaxCpuCores());

    m_busy_threads_toggle.setText("Use busy threads");
    m_busy_threads_toggle.setToggleState(cpu.hasBusyThreads(), juce::dontSendNotification);
    addAndMakeVisible(m_busy_threads_toggle);
    setUpCountField(m_busy_threads_label, cpu.getNumBusyThreads());

    m_ok_button.setButtonText(KV::Resources::translate(KV::Resources::TextIdDialogButtonsOk));
    // The settings are applied before the close, because ending the modal state can lead to the
    // dialog being deleted.
    m_ok_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable(
        [this]
        {
            applySettings();
            closeDialog(1);
        });
    addAndMakeVisible(m_ok_button);

    m_cancel_button.setButtonText(KV::Resources::translate(KV::Resources::TextIdDialogButtonsCancel));
    m_cancel_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { closeDialog(2); });
    addAndMakeVisible(m_cancel_button);

    m_assert_mode_label.setText("Assert mode", juce::dontSendNotification);
    // No border, because resized gives the label just the size of its text.
    m_assert_mode_label.setBorderSize(juce::BorderSize<int>(0));
    addAndMakeVisible(m_assert_mode_label);

    // The mode in force decides which radio starts on. If it matched none of the five, all would
    // start off and applySettings would leave the mode alone.
    const AssertionMode mode = KV::Util::KvAssertionControl::getAssertMode();
    const std::pair<KvToggleButton*, std::pair<const char*, AssertionMode>> radios[] = {
        {&m_assert_enabled_toggle, {"Enabled", AssertionMode::AssertionsEnabled}},
        {&m_assert_throw_error_toggle, {"Throw KvError via EH", AssertionMode::ThrowKvErrorViaEH}},
        {&m_assert_throw_exception_toggle, {"Throw C++ exception", AssertionMode::ThrowException}},
        {&m_assert_debug_break_toggle, {"Debug break", AssertionMode::DebugBreak}},
        {&m_assert_disabled_toggle, {"Disabled (no action)", AssertionMode::AssertionsDisabled}},
    };
    for (const auto& [radio, text_and_mode] : radios)
    {
        radio->setText(text_and_mode.first);
        radio->setToggleState(mode == text_and_mode.second, juce::dontSendNotification);
        radio->setFont(styleFont(2));
        radio->setRadioGroupId(assert_mode_radio_group, juce::sendNotification);
        addAndMakeVisible(*radio);
    }
}

KvDebugSettingsDialog::~KvDebugSettingsDialog()
{
    // The registered callback points at this object, so listening ends here, while the members
    // still exist.
    stopListening();
}

void KvDebugSettingsDialog::handleMessageCloseDialog(const MessageCloseDialog& message)
{
    // A message that carries another dialog's id is ignored.
    if (message.getPayload().get<0>() == m_dialog_id)
        closeDialog(1);
}

void KvDebugSettingsDialog::closeDialog(int result)
{
    // The result goes to whoever waits on the modal window. The window is looked up at closing
    // time, as the content does not hold a pointer to it; outside a DialogWindow nothing happens.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}

// Applies the assertion mode, then the core limit, then the busy threads. The last two must keep
// this order: lifting the limit stops the busy threads, so threads started earlier would be lost.
void KvDebugSettingsDialog::applySettings()
{
    const std::pair<const KvToggleButton*, AssertionMode> radios[] = {
        {&m_assert_enabled_toggle, AssertionMode::AssertionsEnabled},
        {&m_assert_throw_error_toggle, AssertionMode::ThrowKvErrorViaEH},
        {&m_assert_throw_exception_toggle, AssertionMode::ThrowException},
        {&m_assert_debug_break_toggle, AssertionMode::DebugBreak},
        {&m_assert_disabled_toggle, AssertionMode::AssertionsDisabled},
    };
    // The radios exclude each other, so the search can stop at the first one that is on. With none
    // on, the mode stays as it is.
    for (const auto& [radio, mode] : radios)
        if (radio->getToggleState())
        {
            KV::Util::KvAssertionControl::setAssertMode(mode);
            break;
        }

    auto& cpu = cpuUtil();
    // A ticked limit whose text is not a number leaves the limit in force, and the busy threads
    // are still handled below. With the box off, a maximum of 0 means there is no limit to lift,
    // so busy threads are not stopped needlessly.
    if (m_max_cpu_cores_toggle.getToggleState())
    {
        // The utility clamps the count to the cores there are.
        if (const auto requested = countOf(m_max_cpu_cores_label, "Core count"))
            cpu.restrictAvailableCpuCores(*requested);
    }
    else if (cpu.getNumMaxCpuCores() != 0)
    {
        // Lifting the limit stops the busy threads too; they are started
        // again below when asked for.
        cpu.setAllAvailableCpuCores();
    }

    // With the box off the method ends here, so the text of the count field is neither parsed nor
    // logged.
    if (!m_busy_threads_toggle.getToggleState())
    {
        cpu.stopBusyThreads();
        return;
    }
    // The upper bound is read after the core limit was changed above. With 4 cores available, 9
    // becomes 4 and -2 becomes 0.
    if (const auto requested = countOf(m_busy_threads_label, "Busy-thread count"))
        cpu.startBusyThreads(std::clamp(*requested, 0, KV::Test::KvTestingCpuUtil::getAvailableCoreCount()));
}

// Each control is placed against the dialog or a control placed before it, so the order of the
// calls matters: ahead of its anchor, a control would be laid out from the anchor's old bounds.
void KvDebugSettingsDialog::resized()
{
    const float m = styleDimension(5);
    const float g = styleDimension(6);
    const float r = styleDimension(7);
    const int b = static_cast<int>(styleDimension(10));
    const int h = static_cast<int>(styleDimension(11));
    // The height follows the label's font: a font height of 15.6 is cut to 15 and gives 25.
    const auto field_height = [](const juce::Label& label) { return static_cast<int>(label.getFont().getHeight()) + 10; };

    m_max_cpu_cores_toggle.setSize(200, h);
    KvLayout::relative(this, m_max_cpu_cores_toggle, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, m, m);
    m_max_cpu_cores_label.setSize(h + b, field_height(m_max_cpu_cores_label));
    KvLayout::relative(m_max_cpu_cores_toggle, m_max_cpu_cores_label, KvLayout::AttachRight | KvLayout::AlignTopEdge,
                       m, 0);
    m_busy_threads_toggle.setSize(200, h);
    KvLayout::relative(m_max_cpu_cores_toggle, m_busy_threads_toggle, KvLayout::AttachBelow | KvLayout::AlignLeftEdge,
                       0, m);
    m_busy_threads_label.setSize(h + b, field_height(m_busy_threads_label));
    KvLayout::relative(m_max_cpu_cores_label, m_busy_threads_label, KvLayout::AttachBelow | KvLayout::AlignLeftEdge,
                       0, m);
    const juce::Font font = m_assert_mode_label.getFont();
    // Rounded up so that the text fits whole: a width of 70.2 gives 71.
    m_assert_mode_label.setSize(static_cast<int>(std::ceil(font.getStringWidthFloat(m_assert_mode_label.getText()))),
                                static_cast<int>(font.getHeight()));
    KvLayout::relative(m_busy_threads_toggle, m_assert_mode_label, KvLayout::AttachBelow | KvLayout::AlignLeftEdge, 0,
                       m);
    m_assert_enabled_toggle.setSize(200, h);
    // The radios hang below the busy-thread field and not below the heading, which puts them in
    // the right-hand column beside "Assert mode".
    KvLayout::relative(m_busy_threads_label, m_assert_enabled_toggle, KvLayout::AttachBelow | KvLayout::AlignLeftEdge,
                       0, m);
    // EqualSize takes the size over from the anchor, so only the first radio is sized by hand.
    const int column = KvLayout::AttachBelow | KvLayout::AlignLeftEdge | KvLayout::EqualSize;
    KvLayout::relative(m_assert_enabled_toggle, m_assert_throw_error_toggle, column, 0, r);
    KvLayout::relative(m_assert_throw_error_toggle, m_assert_throw_exception_toggle, column, 0, r);
    KvLayout::relative(m_assert_throw_exception_toggle, m_assert_debug_break_toggle, column, 0, r);
    KvLayout::relative(m_assert_debug_break_toggle, m_assert_disabled_toggle, column, 0, r);

    m_ok_button.setSize(b, h);
    KvLayout::relative(this, m_ok_button, KvLayout::AlignRightEdge | KvLayout::AlignBottomEdge, m, g);
    // Cancel takes its size and top edge from Ok, which therefore has to be placed first.
    KvLayout::relative(m_ok_button, m_cancel_button, KvLayout::AttachLeft | KvLayout::EqualSize | KvLayout::AlignTopEdge,
                       g, 0);
}
} // namespace KV::UI
