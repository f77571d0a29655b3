#include "UserInterface/Windows/ProgressWindow/KvProgressBar.h"

#include <cmath>
#include <limits>

#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Common/KvISelfTest.h"

namespace KV::UI
{
namespace
{
// Below 0 the framework's bar spins as if the length were unknown; outside
// values and NaN are shown as the nearest end.
double displayedProgress(double value)
{
    if (std::isnan(value) || value <= 0.0)
        return 0.0;
    return value >= 1.0 ? 1.0 : value;
}

// A top-level window brings itself to the front with the keyboard focus when
// it shows, unless it is a temporary one: the progress window becomes one
// while a self-test runs.
class KvProgressAlertWindow final : public juce::AlertWindow
{
public:
    KvProgressAlertWindow() : juce::AlertWindow(juce::String(), juce::String(), juce::MessageBoxIconType::NoIcon, nullptr) {}

    void keepOffTheFocus()
    {
        m_temporary = true;
        // Makes the window again with the flags below.
        addToDesktop();
    }

protected:
    int getDesktopWindowStyleFlags() const override
    {
        return juce::AlertWindow::getDesktopWindowStyleFlags() | (m_temporary ? juce::ComponentPeer::windowIsTemporary : 0);
    }

private:
    bool m_temporary = false;
};
} // namespace

KvProgressBar::KvProgressBar(std::shared_ptr<juce::KeyListener> other_keys) : m_other_keys(std::move(other_keys))
{
    addAndMakeVisible(m_label, -1);
    setText({});
    m_label.setColour(juce::Label::textColourId, styleColour(24));
    m_label.setBorderSize(juce::BorderSize<int>(0));
    m_label.setJustificationType(juce::Justification::bottomLeft);
    m_label.setEditable(false, false);
    m_label.setFont(styleFont(3));

    addAndMakeVisible(m_progress_bar, -1);
    m_progress_bar.setColour(juce::ProgressBar::foregroundColourId, styleColour(2));
    m_progress_bar.setColour(juce::ProgressBar::backgroundColourId, styleColour(37));
    m_progress_bar.setPercentageDisplay(false);

    addAndMakeVisible(m_cancel_button, -1);
    m_cancel_button.setDrawables(styleDrawable(9), 5);
    m_cancel_button.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    m_cancel_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { cancel(); });
    m_cancel_button.setEnabled(false);
    m_cancel_button.setVisible(false);
}

KvProgressBar::~KvProgressBar()
{
    // The window goes first so it never holds a component being destroyed.
    m_alert_window.reset();
}

void KvProgressBar::showProgressWindow()
{
    auto window = std::make_unique<KvProgressAlertWindow>();
    // Escape belongs to the cancel button: the window itself must not leave
    // its modal state on it while the work runs on.
    window->setEscapeKeyCancels(false);
    // Before the cancel button joins: its Escape is asked first.
    if (m_other_keys != nullptr)
        window->addKeyListener(m_other_keys.get());
    m_alert_window = std::move(window);
    // A run cancelled before it reached the end must not end the next one as cancelled.
    m_cancelled = false;
    m_alert_window->addCustomComponent(this);
    setBounds(0, 0, WindowWidth, WindowHeight);
    m_alert_window->centreWithSize(WindowWidth, WindowHeight);
    m_alert_window->setTopLeftPosition(m_alert_window->getX(), m_alert_window->getY() - 120);

    const bool take_focus = !InterfaceManager().getInterface<KvISelfTest>()->isTestRunning();
    if (!take_focus)
        static_cast<KvProgressAlertWindow&>(*m_alert_window).keepOffTheFocus();
    m_alert_window->enterModalState(take_focus, nullptr, false);
}

void KvProgressBar::closeProgressWindow()
{
    if (m_alert_window == nullptr)
        return;
    m_alert_window->exitModalState(m_cancelled ? std::numeric_limits<int>::min() : 0);
    m_alert_window.reset();
}

void KvProgressBar::setText(const juce::String& text)
{
    // A group opens the window before any of its jobs has reported a name,
    // and reports without one while no named job runs: the window says it is
    // working rather than showing a blank line.
    m_label.setText(text.isNotEmpty() ? text : KV::Resources::translate(KV::Resources::TextIdDialogProgressBarProcess),
                    juce::dontSendNotification);
}

void KvProgressBar::setProgress(double value)
{
    m_progress = displayedProgress(value);
    if (value >= 1.0)
        m_cancelled = false;
    // NaN is not >= 1 either, so it leaves the window enabled.
    setEnabled(!(value >= 1.0));
}

void KvProgressBar::setCancelCallback(const std::function<void()>& callback)
{
    m_cancel_callback = callback;
}

void KvProgressBar::setCancelButtonVisible(bool visible)
{
    m_cancel_button.setEnabled(visible);
    m_cancel_button.setVisible(visible);
}

void KvProgressBar::cancel()
{
    m_cancelled = true;
    if (m_cancel_callback)
        m_cancel_callback();
    setEnabled(false);
}

void KvProgressBar::resized()
{
    const int height = getHeight();
    const float margin = styleDimension(4);
    const float gap = styleDimension(7);

    m_label.setSize(0, height / 2);
    KvLayout::relative(this, m_label, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, margin, 0);
    KvLayout::relative(this, m_label, KvLayout::Stretch | KvLayout::AlignRightEdge, margin, 0);

    m_progress_bar.setSize(m_label.getWidth() - 20, 10);
    KvLayout::relative(m_label, m_progress_bar, KvLayout::AlignLeftEdge | KvLayout::AttachBelow, 0, gap);

    m_cancel_button.setSize(20, 20);
    KvLayout::relative(m_progress_bar, m_cancel_button, KvLayout::AttachRight | KvLayout::CenterVertically, gap, 0);
}
} // namespace KV::UI
