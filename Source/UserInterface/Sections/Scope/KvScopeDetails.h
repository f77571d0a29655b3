#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvParameterLabel.h"

namespace KV::UI
{
// The readings of the groove at the play position, one row each: radius,
// groove width, land, stylus velocity, pitch, depth control, excursion.
class KvScopeDetails : public juce::Component, public KvUIComponent
{
public:
    static constexpr int row_count = 7;

    KvScopeDetails();
    ~KvScopeDetails() override;

    // Used by the next update; nothing is redrawn now.
    void setDisplayUnitsMetric(bool metric) { m_metric = metric; }
    // position: samples from the start of the side's audio. A busy project,
    // no groove or a position outside the groove keep the rows as they are.
    void update(int position);

    void paint(juce::Graphics& g) override;
    void resized() override;

    const KvParameterLabel& getRow(int index) const { return m_rows[static_cast<std::size_t>(index)]; }

private:
    template <class U>
    void setRowValue(int row, int decimals, double value);

    bool m_metric = true;
    std::array<KvParameterLabel, row_count> m_rows;
};
} // namespace KV::UI
