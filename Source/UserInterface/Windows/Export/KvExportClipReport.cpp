/*
 * Gathers, over the files of one export, how many samples lay beyond full scale on each side and
 * where on the side the first of them was, and turns that into one paragraph for the user. The
 * export calls add once a file is finished, and getText then reads the sums. Nothing resets them,
 * so each run needs a report of its own.
 */
#include "UserInterface/Windows/Export/KvExportClipReport.h"

#include <algorithm>
#include <limits>

#include "Components/FileHandlers/KvAudioFileWriter.h"
#include "Components/TextTranslationHandler/KvITextTranslationHandler.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvStringConverter.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::UI
{
namespace Text = KV::Resources;

void KvExportClipReport::add(const juce::String& side_label, const KvAudioFileWriter& writer,
                             std::int64_t side_offset)
{
    const std::int64_t clipped = writer.getSamplesBeyondFullScale();
    if (clipped <= 0)
        return;
    // Only ever goes from false to true: one clipping file settles the wording for the whole
    // report. A file without samples beyond full scale has already returned and has no say.
    m_clipped_in_files = m_clipped_in_files || !writer.keepsSamplesBeyondFullScale();
    auto side = std::find_if(m_sides.begin(), m_sides.end(),
                             [&side_label](const Side& s) { return s.label == side_label; });
    // Sides stand in the order in which they first report a sample; -1 marks that no position is
    // known yet.
    if (side == m_sides.end())
        side = m_sides.insert(m_sides.end(), Side{side_label, 0, -1});
    side->clipped += clipped;
    // A file starting at frame 48000 whose frame 200 is its first beyond full scale gives 48200.
    // The smaller value wins, so files may be added in any order.
    const std::int64_t first = side_offset + writer.getFirstFrameBeyondFullScale();
    if (side->first_frame < 0 || first < side->first_frame)
        side->first_frame = first;
}

std::int64_t KvExportClipReport::getClippedSampleCount() const noexcept
{
    std::int64_t total = 0;
    for (const auto& side : m_sides)
        total += side.clipped;
    return total;
}

juce::String KvExportClipReport::getText() const
{
    const std::int64_t total = getClippedSampleCount();
    if (total <= 0)
        return {};
    juce::String text = Text::translateAndReplace(m_clipped_in_files ? Text::TextIdDialogExportClippedMessage
                                                                     : Text::TextIdDialogExportKeptMessage,
                                                  {"Count", juce::String(total)});
    for (const auto& side : m_sides)
    {
        // The time at the project rate, as the side's time line shows it.
        const std::int64_t frame = std::min<std::int64_t>(side.first_frame, std::numeric_limits<int>::max());
        text << "\n"
             << InterfaceManager().getInterface<Text::KvITextTranslationHandler>()->translateAndReplace(
                    Text::TextIdDialogExportClippedSide,
                    {{"Side", side.label},
                     {"Count", juce::String(side.clipped)},
                     {"Time", KV::Util::KvStringConverter::samplesToTimeString(static_cast<int>(frame), false)}},
                    false);
    }
    return text;
}
} // namespace KV::UI
