/*
 * Lays out a title row, an optional help button and the controls it owns in one column or one row.
 * Adding a control records its size in a list parallel to the controls and runs resized(), which
 * places everything and then sets the group's own height from the result. The owner therefore
 * decides position and width, while any height it sets is replaced.
 */
#include "UserInterface/Controls/KvControlGroup.h"

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "UserInterface/Appearance/KvLayout.h"

namespace KV::UI
{
KvControlGroup::KvControlGroup()
{
    addAndMakeVisible(m_title_label);
    m_title_label.setColour(juce::Label::textColourId, styleColour(2));
    m_title_label.setFont(styleFont(2));
    m_title_label.setBorderSize(juce::BorderSize<int>(0));
}

KvControlGroup::~KvControlGroup()
{
    m_control_sizes.clear();
    m_controls.clear(true);
}

void KvControlGroup::setGroupTitle(const juce::String& title)
{
    m_title_label.setText(title, juce::dontSendNotification);
}

void KvControlGroup::addControl(juce::Component* control, int size)
{
    m_controls.add(control);
    addAndMakeVisible(control);
    // A size of 0 is stored as 35 in a column but stays 0 in a row, where resized() tests for it.
    m_control_sizes.add(m_horizontal || size >= 1 ? size : m_row_height);
    resized();
}

void KvControlGroup::clearControls()
{
    // Children are detached before they are deleted, and both lists are emptied together because
    // resized() reads them by the same index. No layout runs here, so the group keeps its height
    // until the next one.
    for (auto* control : m_controls)
        removeChildComponent(control);
    m_controls.clear(true);
    m_control_sizes.clear();
    m_controls.minimiseStorageOverheads();
    m_control_sizes.minimiseStorageOverheads();
}

void KvControlGroup::setHelpAnchor(juce::String anchor)
{
    if (m_help_button.getParentComponent() != this)
    {
        addAndMakeVisible(m_help_button);
        m_help_button.setDrawables(styleDrawable(20), 3);
    }
    // The help pages are not linked to groups: the anchor is kept, nothing opens.
    m_help_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([anchor = std::move(anchor)] {});
}

void KvControlGroup::paint(juce::Graphics& g)
{
    const int bottom = m_title_label.getBottom();
    m_style->drawSeparator(g, juce::Rectangle<float>(0.0f, static_cast<float>(bottom - 2),
                                                     static_cast<float>(getWidth()), 2.0f));
}

void KvControlGroup::resized()
{
    const int width = getWidth();
    const float t = styleDimension(11);
    m_title_label.setSize(width, static_cast<int>(t));
    KvLayout::relative(this, m_title_label, KvLayout::AlignTopEdge | KvLayout::AlignLeftEdge, 0, 0);
    if (m_help_button.isVisible() && m_help_button.getParentComponent() == this)
    {
        m_help_button.setSize(static_cast<int>(t - 3.0f), static_cast<int>(t - 3.0f));
        KvLayout::relative(this, m_help_button, KvLayout::AlignTopEdge | KvLayout::AlignRightEdge, 3, 0);
    }
    const int bottom = m_title_label.getBottom();

    if (!m_horizontal)
    {
        int sum = 0;
        for (int i = 0; i < m_controls.size(); ++i)
        {
            auto* control = m_controls[i];
            control->setSize(width, m_control_sizes[i]);
            KvLayout::relative(m_title_label, *control, KvLayout::AttachBelow | KvLayout::AlignLeftEdge, 0,
                               static_cast<float>(sum + 10));
            sum += m_control_sizes[i];
        }
        // Sizes 35 and 50 under a title 20 high give 20 + 85 + 10 = 115. A changed height makes
        // JUCE call resized() again; that pass computes the same height, so the recursion ends.
        setBounds(getX(), getY(), width, m_title_label.getHeight() + sum + 10);
        return;
    }

    int sum = 0;
    for (int i = 0; i < m_controls.size(); ++i)
    {
        auto* control = m_controls[i];
        if (m_control_sizes[i] > 0)
            control->setSize(m_control_sizes[i], m_row_height);
        else
            control->resized();
        sum += control->getWidth();
    }
    const int n = m_controls.size();
    // Integer division: width 300 with three controls of 80 gives 60 / 2 = 30, so x runs 0, 110,
    // 220. Controls wider in total than the group give a negative gap and overlap; the test on n
    // keeps a single control from dividing by zero.
    const float gap = n < 2 ? 0.0f : static_cast<float>((width - sum) / (n - 1));
    float x = 0.0f;
    for (auto* control : m_controls)
    {
        control->setBounds(static_cast<int>(x), bottom + 10, control->getWidth(), m_row_height);
        x = static_cast<float>(static_cast<int>(x + (static_cast<float>(control->getWidth()) + gap)));
    }
    setBounds(getX(), getY(), width, m_title_label.getHeight() + m_row_height + 10);
}
} // namespace KV::UI
