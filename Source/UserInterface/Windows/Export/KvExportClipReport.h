#pragma once

#include <JuceHeader.h>

#include <cstdint>
#include <vector>

class KvAudioFileWriter;

namespace KV::UI
{
// The samples of an export's files beyond full scale, side by side: how many
// and where on the side the first one is. The integer codings clip them; the
// float coding keeps them, and the lathe's converter clips them then. The
// audio itself is written as it is; this only tells the user.
class KvExportClipReport
{
public:
    // Adds what the writer wrote beyond full scale; its file starts
    // `side_offset` frames into the side.
    void add(const juce::String& side_label, const KvAudioFileWriter& writer, std::int64_t side_offset);

    std::int64_t getClippedSampleCount() const noexcept;
    // Some file clipped its samples beyond full scale (else the files keep them all).
    bool clipsInFiles() const noexcept { return m_clipped_in_files; }
    // Empty when no sample lay beyond full scale; else a paragraph with one
    // line a side, saying whether the files clipped them or keep them.
    juce::String getText() const;

private:
    struct Side
    {
        juce::String label;
        std::int64_t clipped = 0;
        std::int64_t first_frame = -1;
    };
    std::vector<Side> m_sides;
    // Some file clipped its samples beyond full scale (else they were all kept).
    bool m_clipped_in_files = false;
};
} // namespace KV::UI
