#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Windows/DialogWindow/KvDialogWindowComponent.h"
#include "UserInterface/Windows/GrooveStatistics/KvGrooveStatisticsWindowListBoxModel.h"

namespace KV::UI
{
// The groove statistics: a table of Parameter, Min, Max and Avg with five
// rows of empty cells. It always lets its window close.
class KvGrooveStatisticsWindow final : public juce::Component, public KvDialogWindowComponent, public KvUIComponent
{
public:
    KvGrooveStatisticsWindow();

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool dialogShouldClose() override { return true; }

    juce::TableListBox& getTable() { return m_table; }

private:
    KvGrooveStatisticsWindowListBoxModel m_model;
    juce::TableListBox m_table;
};
} // namespace KV::UI
