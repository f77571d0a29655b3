#pragma once

#include <JuceHeader.h>

#include <cstdint>
#include <vector>

class KvAudioFileWriter;

namespace KV::UI
{
// What an export's integer-coded files clipped, side by side: how many
// samples lay beyond full scale and where on the side the first one is. The
// audio itself is written as it is; this only tells the user.
class KvExportClipReport
{
public:
    // Adds what the writer clipped; its file starts `side_offset` frames
    // into the side.
    void add(const juce::String& side_label, const KvAudioFileWriter& writer, std::int64_t side_offset);

    std::int64_t getClippedSampleCount() const noexcept;
    // Empty when nothing was clipped; else a paragraph with one line a side.
    juce::String getText() const;

private:
    struct Side
    {
        juce::String label;
        std::int64_t clipped = 0;
        std::int64_t first_frame = -1;
    };
    std::vector<Side> m_sides;
};
} // namespace KV::UI
