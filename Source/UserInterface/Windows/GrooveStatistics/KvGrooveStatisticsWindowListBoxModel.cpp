/*
 * Fills a cell black and frames it one pixel inside its edges, whatever its row, column or
 * selection.
 */
#include "UserInterface/Windows/GrooveStatistics/KvGrooveStatisticsWindowListBoxModel.h"

namespace KV::UI
{
void KvGrooveStatisticsWindowListBoxModel::paintCell(juce::Graphics& g, int, int, int width, int height, bool)
{
    g.fillAll(juce::Colours::black);
    g.setColour(juce::Colour(128, 128, 128));
    g.drawRect(1, 1, width - 2, height - 2, 1);
    g.setColour(juce::Colour(245, 245, 245));
}
} // namespace KV::UI
