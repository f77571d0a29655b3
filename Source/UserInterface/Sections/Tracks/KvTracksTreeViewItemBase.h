#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace KV::UI
{
// Base of every item of the tracks tree: where the item stands in the
// project. Code holding a juce::TreeViewItem of the tree reaches it by a
// dynamic down-cast.
class KvTracksTreeViewItemBase : public juce::TreeViewItem
{
public:
    KvTracksTreeViewItemBase(int sideIndex, int trackIndex, int startSample, bool readOnly, bool currentSide)
        : m_side_index(sideIndex), m_track_index(trackIndex), m_start_sample(startSample), m_read_only(readOnly),
          m_current_side(currentSide)
    {
    }

    int getSideIndex() const noexcept { return m_side_index; }
    int getTrackIndex() const noexcept { return m_track_index; }
    int getStartSample() const noexcept { return m_start_sample; }
    bool isReadOnly() const noexcept { return m_read_only; }
    bool isCurrentSide() const noexcept { return m_current_side; }

    void setCurrentSide(bool currentSide)
    {
        m_current_side = currentSide;
        repaintItem();
    }

private:
    int m_side_index;
    int m_track_index;
    int m_start_sample;
    bool m_read_only;
    bool m_current_side;
};
} // namespace KV::UI
