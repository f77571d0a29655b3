/*
 * Builds a four-column table on the model and stretches it over the whole window on each resize.
 */
#include "UserInterface/Windows/GrooveStatistics/KvGrooveStatisticsWindow.h"

namespace KV::UI
{
KvGrooveStatisticsWindow::KvGrooveStatisticsWindow()
{
    addAndMakeVisible(m_table);
    m_table.setModel(&m_model);
    // JUCE column ids must not be 0, so they count from 1.
    int column_id = 1;
    for (const char* name : {"Parameter", "Min", "Max", "Avg"})
        m_table.getHeader().addColumn(name, column_id++, 180, 30, -1);
    setSize(600, 400);
}

void KvGrooveStatisticsWindow::paint(juce::Graphics& g)
{
    // Nothing is drawn behind the table.
    g.setColour(styleColour(18));
}

void KvGrooveStatisticsWindow::resized()
{
    m_table.setSize(getWidth(), getHeight());
}
} // namespace KV::UI
