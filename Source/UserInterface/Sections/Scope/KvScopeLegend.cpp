/*
 * Fills and lays out the key that explains the colours of the scope. update() takes the warning
 * thresholds and the basic width from the project under a read lock, turns them into texts in the
 * display unit and then calls resized(), since the texts decide the sizes. resized() places the
 * gradient bar and the four labels, ties the gradient's end points to the bar and adapts the
 * component's own width. paint() then relies on the bar and gradient as resized() left them.
 */
#include "UserInterface/Sections/Scope/KvScopeLegend.h"

#include <cmath>
#include <sstream>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvStringConverter.h"

namespace KV::UI
{
using KV::Data::KvAnalysisParameter;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;

namespace
{
// Six significant digits, no trailing zeros: 45.5, 100, 12.3457.
juce::String legendGeneral(double value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

// Cuts the fraction off instead of rounding: 45.9 becomes 45 and 0.9 becomes 0. Going through long
// long keeps a decimal point out of the text.
juce::String legendTruncated(double value)
{
    return juce::String(static_cast<long long>(std::trunc(value)));
}

// One mil is 0.0254 mm, which is 127 / 5000, so the factor is its inverse. For example 0.05 mm
// gives 1.9685 and is shown as 1.97.
juce::String legendMil(double millimetres)
{
    return juce::String(millimetres * 5000.0 / 127.0, 2);
}

// Rounded up, because a label even a fraction of a pixel narrower than its text could squeeze or
// shorten it.
int legendTextWidth(const juce::Label& label)
{
    return static_cast<int>(std::ceil(label.getFont().getStringWidthFloat(label.getText())));
}
} // namespace

KvScopeLegend::KvScopeLegend()
{
    // The two arrays run in parallel: the name takes the first colour, the unit and both values
    // share the other. The borders are set to zero so that a label can be exactly as large as its
    // text, which resized() counts on.
    const int colours[] = {2, 24, 24, 24};
    juce::Label* labels[] = {&m_name_label, &m_unit_label, &m_left_value_label, &m_right_value_label};
    for (int i = 0; i < 4; ++i)
    {
        addAndMakeVisible(*labels[i]);
        labels[i]->setFont(styleFont(4));
        labels[i]->setColour(juce::Label::textColourId, styleColour(colours[i]));
        labels[i]->setBorderSize(juce::BorderSize<int>(0));
    }
    // Only the colours matter here; resized() sets the end points.
    m_gradient = m_style->getColourGradient(Style::ColourId{41});
}

void KvScopeLegend::update(KvAnalysisParameter parameter)
{
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Read))
        return;
    const auto access = lock.getAccess();
    m_name_label.setText(KV::Resources::translateEnum(parameter), juce::dontSendNotification);
    const bool metric = access.getApplicationSettingsConst().isDisplayUnitsMetric();
    const auto& settings = access.getProjectSettingsConst();
    const auto& analysis = settings.m_analysis_settings;
    const double basic_width = settings.m_layout_settings.m_groove_settings.m_basic_width.get().value();

    juce::String right;
    juce::String left;
    const char* unit = metric ? "um" : "mil";
    // The right end of the bar stands for the warning threshold, the left end for the opposite end
    // of the range. For depth that is half the basic width, in keeping with the vertex colours,
    // which take depth as half the groove width.
    switch (parameter)
    {
        case KvAnalysisParameter::Width:
        {
            const double threshold = analysis.m_groove_width_warning_threshold.get().value();
            right = metric ? legendTruncated(threshold * 1000.0) : legendMil(threshold);
            left = metric ? legendTruncated(basic_width * 1000.0) : legendMil(basic_width);
            break;
        }
        case KvAnalysisParameter::Depth:
        {
            const double threshold = analysis.m_groove_depth_warning_threshold.get().value();
            right = metric ? legendGeneral(threshold * 1000.0) : legendMil(threshold);
            left = metric ? legendGeneral(0.5 * basic_width * 1000.0) : legendMil(0.5 * basic_width);
            break;
        }
        case KvAnalysisParameter::Land:
        {
            // The left end is twice the threshold: 0.02 mm gives 20 on the right and 40 on the
            // left in um.
            const double threshold = analysis.m_land_width_warning_threshold.get().value();
            right = metric ? legendGeneral(threshold * 1000.0) : legendMil(threshold);
            left = metric ? legendGeneral(2.0 * threshold * 1000.0) : legendMil(2.0 * threshold);
            break;
        }
        case KvAnalysisParameter::Velocity:
            right = legendTruncated(analysis.m_stylus_velocity_warning_threshold.get().value());
            left = "0";
            unit = "cmps";
            break;
        // Without a range of its own a parameter changes just the name, so the layout is redone
        // for the new name width and the other texts stay.
        default: resized(); return;
    }
    m_right_value_label.setText(right, juce::dontSendNotification);
    m_unit_label.setText("[" + KV::Util::KvStringConverter::getUnitDisplayName(unit) + "]",
                         juce::dontSendNotification);
    m_left_value_label.setText(left, juce::dontSendNotification);
    resized();
}

void KvScopeLegend::paint(juce::Graphics& g)
{
    g.setColour(styleColour(18).withAlpha(0.7f));
    g.fillRoundedRectangle(1.0f, 1.0f, static_cast<float>(getWidth() - 2), static_cast<float>(getHeight() - 2), 1.0f);
    g.setGradientFill(m_gradient);
    g.fillRect(m_bar);
}

void KvScopeLegend::resized()
{
    const int h = getHeight();
    const int d6 = static_cast<int>(styleDimension(6));
    const int d7 = static_cast<int>(styleDimension(7));
    const float bar_y = static_cast<float>(h / 4) + 0.5f;
    m_bar = {static_cast<float>(d6), bar_y, 100.0f, static_cast<float>(h / 2)};
    m_gradient.point1 = {static_cast<float>(d6), bar_y};
    m_gradient.point2 = {static_cast<float>(d6 + 100), bar_y};

    // All labels get their sizes first, since the positions below are worked out from their widths
    // and right edges.
    for (auto* label : {&m_name_label, &m_unit_label, &m_right_value_label, &m_left_value_label})
        label->setSize(legendTextWidth(*label), static_cast<int>(label->getFont().getHeight()));
    const int name_x = 100 + d6 + d7;
    const int top = (h - m_name_label.getHeight()) / 2;
    m_name_label.setTopLeftPosition(name_x, top);
    m_unit_label.setTopLeftPosition(m_name_label.getRight() + d7, top);
    // The value ends d6 left of the name, which is 100 + d7 and so near the bar's right end; the
    // left value starts at d6 + d7, just inside the bar.
    m_right_value_label.setTopLeftPosition(name_x - m_right_value_label.getWidth() - d6, top);
    m_left_value_label.setTopLeftPosition(name_x - 100, top);

    const int width = static_cast<int>(4.0f * styleDimension(6) + static_cast<float>(legendTextWidth(m_name_label))
                                       + 100.0f + static_cast<float>(legendTextWidth(m_unit_label)));
    // setSize() calls resized() again. The width depends on the texts and style alone, so the
    // second pass finds it equal and the recursion stops there.
    if (width != getWidth())
        setSize(width, h);
}
} // namespace KV::UI
