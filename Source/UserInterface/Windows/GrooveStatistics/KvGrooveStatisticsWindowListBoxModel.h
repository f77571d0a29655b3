#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// Five rows of empty framed cells: the statistics table shows no values yet.
class KvGrooveStatisticsWindowListBoxModel final : public juce::TableListBoxModel, public KvUIComponent
{
public:
    int getNumRows() override { return m_num_rows; }
    void paintRowBackground(juce::Graphics&, int, int, int, bool) override {}
    void paintCell(juce::Graphics& g, int row, int column, int width, int height, bool selected) override;

private:
    int m_num_rows = 5;
};
} // namespace KV::UI
