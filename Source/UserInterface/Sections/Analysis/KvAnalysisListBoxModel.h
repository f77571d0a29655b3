#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/ProjectData/Issues/KvAnalysisParameter.h"
#include "Components/ProjectData/Issues/KvIssue.h"

class KvIAudioController;

namespace KV::UI
{
// The rows of the issue list: a copy of the current side's issues for one
// analysis parameter, filtered and sorted as the analysis settings say, so
// painting and scrolling never touch project data. A double-click or Return
// moves the play position to the issue's start.
class KvAnalysisListBoxModel : public juce::ListBoxModel
{
public:
    KvAnalysisListBoxModel();
    ~KvAnalysisListBoxModel() override;

    void update(KV::Data::KvAnalysisParameter parameter);

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow(int row, bool isRowSelected, juce::Component* existing) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent& event) override;
    void returnKeyPressed(int lastRowSelected) override;
    juce::String getTooltipForRow(int row) override;

    bool isDisplayUnitsMetric() const noexcept { return m_display_units_metric; }
    const KV::Data::KvIssueVector& getIssues() const noexcept { return m_issues; }

private:
    void seekToIssue(int row);

    KvIAudioController* m_audio_controller = nullptr;
    bool m_display_units_metric = true;
    KV::Data::KvIssueVector m_issues;
};
} // namespace KV::UI
