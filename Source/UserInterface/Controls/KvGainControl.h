#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "UserInterface/Common/KvBusyProjectRetry.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvDisplayUnit.h"
#include "UserInterface/Controls/KvRotaryKnob.h"
#include "UserInterface/Controls/KvValueLabel.h"

namespace KV::UI
{
// A small knob with its value at the left, bound to a ranged value of live
// project data (the gain of a side or track). A drag shows every step and
// stores once, under a project-data write try-lock, when it ends (a moment
// later when the project is busy); the store is announced with
// EffectSettingsChanged. The control shares ownership of
// the record that holds the value, so a record replaced meanwhile stays
// valid until the row is rebuilt. Built under the project-data read lock:
// it reads the value.
template <class TParameter, class TDisplayUnit>
class KvGainControl : public juce::Component, public KvUIComponent
{
    using Value = typename TParameter::ValueType;
    using Unit = KvDisplayUnit<TDisplayUnit>;

public:
    using MessageEffectSettingsChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::EffectSettingsChanged, KV::Messaging::KvMessageEmptyPayload>;

    KvGainControl(TParameter& value, int decimals, std::shared_ptr<const void> owner = {})
        : m_owner(std::move(owner)), m_value(value), m_display_value(kvNumber(value.get())), m_decimals(decimals)
    {
        addAndMakeVisible(m_knob);
        m_knob.setDefaultValue(positionOf(kvNumber(m_value.getDefault())));
        m_knob.setValue(positionOf(kvNumber(m_value.get())));
        m_knob.onValueChange = [this](double position, bool ended) { return applyPosition(position, ended); };

        addAndMakeVisible(m_label);
        m_label.setJustificationType(juce::Justification::centredRight);
        m_label.setFont(styleFont(6));
        m_label.setMinimumHorizontalScale(1.0f);
        m_label.setColour(juce::Label::textColourId, styleColour(1));
        m_label.setBorderSize(juce::BorderSize<int>(0));
        m_label.setEditable(false, false);
        showDisplayValue();
    }

    ~KvGainControl() override { m_knob.onValueChange = nullptr; }

    void resized() override
    {
        const int h = getHeight();
        m_knob.setBounds(getWidth() - h, 0, h, h);
        m_label.setBounds(0, 0, juce::jmax(0, static_cast<int>(static_cast<float>(m_knob.getX()) - styleDimension(7))),
                          h);
    }

    KvRotaryKnob& knob() noexcept { return m_knob; }
    juce::Label& valueLabel() noexcept { return m_label; }

private:
    double minimum() const { return kvNumber(m_value.getMinimum()); }
    double maximum() const { return kvNumber(m_value.getMaximum()); }

    double positionOf(double value) const
    {
        const double span = maximum() - minimum();
        return span > 0.0 ? (value - minimum()) / span : 0.0;
    }

    void showDisplayValue()
    {
        const double shown = Unit::toDisplay(m_display_value);
        const juce::String text =
            m_decimals > 0 ? juce::String(shown, m_decimals) : juce::String(juce::roundToInt(shown));
        m_label.setText(text, juce::dontSendNotification);
    }

    double applyPosition(double position, bool ended)
    {
        m_display_value = minimum() + (maximum() - minimum()) * position;
        showDisplayValue();
        if (ended)
            storeDisplayValue();
        return position;
    }

    // A busy project is no fault: the value shown is stored a moment later.
    void storeDisplayValue()
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        if (!lock.tryLock(KV::ProjectHandling::AccessType::Write))
        {
            m_store_retry.retryLater(KV_SOURCE_LOCATION, [this] { storeDisplayValue(); });
            return;
        }
        const Value value = kvFromNumber<Value>(m_display_value);
        if (m_value.isValid(value))
            m_value.set(value, Orlisk::Typewrapper::ChangeOptions::None, Orlisk::Typewrapper::ChangeSource::Setter);
        lock.unlock(KV::ProjectHandling::AccessType::Write);
        KV::Messaging::KvMessageHandler::postMessageAsync(new MessageEffectSettingsChanged());
    }

    std::shared_ptr<const void> m_owner;
    TParameter& m_value;
    double m_display_value;
    int m_decimals;
    KvRotaryKnob m_knob;
    KvValueLabel m_label;
    // Last: a pending store goes first.
    KvBusyProjectRetry m_store_retry;
};
} // namespace KV::UI
