/*
 * Fills seven label rows with the groove's values at one sample. update() takes a read lock
 * without waiting, turns the play position into a groove index, reads the values in millimetres
 * and converts them for the chosen units; setRowValue() then hands each to its row. Any early
 * return leaves the previous readings standing. The rows are stacked from the first one down, each
 * taking its size from the one above.
 */
#include "UserInterface/Sections/Scope/KvScopeDetails.h"

#include <cmath>
#include <limits>

#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "UserInterface/Appearance/KvLayout.h"

namespace KV::UI
{
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;

namespace
{
namespace ScopeUnits
{
using mm = units::length::millimeter_t;
using um = units::length::micrometer_t;
using in = units::length::inch_t;
using mil = units::length::mil_t;
using cmps = units::velocity::centimeters_per_second_t;
using lpmm = units::KV::pitch::lines_per_mm_t;
using lpi = units::KV::pitch::lines_per_inch_t;
} // namespace ScopeUnits

// These values index m_rows, so their order must match the names listed in the constructor, and
// their number must match row_count.
enum ScopeDetailsRow
{
    RowRadius,
    RowGrooveWidth,
    RowLand,
    RowVelocity,
    RowPitch,
    RowDepthControl,
    RowExcursion
};
} // namespace

KvScopeDetails::KvScopeDetails()
{
    using namespace KV::Resources;
    const TextKey* names[row_count] = {&TextIdMainScopeSectionRadius,   &TextIdMainScopeSectionGrooveWidth,
                                       &TextIdMainScopeSectionLand,     &TextIdMainScopeSectionVelocity,
                                       &TextIdMainScopeSectionPitch,    &TextIdMainScopeSectionDepthControl,
                                       &TextIdMainScopeSectionExcursion};
    for (int i = 0; i < row_count; ++i)
    {
        auto& row = m_rows[static_cast<std::size_t>(i)];
        addAndMakeVisible(row);
        row.setParameterName(translate(*names[i]));
    }
}

KvScopeDetails::~KvScopeDetails() = default;

// U only labels the number with its unit; nothing is converted here, so the caller passes a value
// already expressed in U.
template <class U>
void KvScopeDetails::setRowValue(int row, int decimals, double value)
{
    // Whole-number rounding of an infinite value has no result: it reads "inf".
    m_rows[static_cast<std::size_t>(row)].setValue(std::isfinite(value) ? decimals : std::max(decimals, 1), U(value));
}

void KvScopeDetails::update(int position)
{
    // The lock must outlive the last use of groove, which is a reference into the project's data.
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Read))
        return;
    const auto access = lock.getAccess();
    // Never read from the side's data file here: a side out of memory shows nothing new.
    if (!access.getCurrentSideConst().isGrooveDataInMemory())
        return;
    const auto& groove = access.getCurrentSideConst().getGrooveBufferRefConst();
    const int n = groove.getNumSamples();
    if (n <= 0)
        return;
    const std::int64_t j = groove.samples_per_revolution;
    // The groove can begin before the audio: with audio_start_sample 1000, position 500 reads
    // groove sample 1500.
    const std::int64_t index = static_cast<std::int64_t>(position) + groove.audio_start_sample;
    // A groove left over from before an edit can be shorter than the audio.
    if (index < 0 || index >= n)
        return;
    const int i = static_cast<int>(index);
    const double half =
        0.5 * access.getProjectSettingsConst().m_layout_settings.m_groove_settings.m_basic_width.get().value();

    const double r = groove.getRadius(i);
    const double p = groove.getPitch(i);
    const double w = groove.getWidth(i);
    const double d = groove.getDepth(i);
    const double e = groove.getExcursion(i);
    // Land needs a neighbouring turn one revolution later. Where the groove ends before that, the
    // land is infinite and the row reads "inf".
    const double land = j > 0 && j + i < n ? static_cast<double>(groove.getLandHubwards(i))
                                           : std::numeric_limits<double>::infinity();
    // The first sample has none before it, so its velocity is given as 0.
    const double v = i > 0 ? static_cast<double>(groove.getStylusVelocityStereo(i)) : 0.0;

    using namespace ScopeUnits;
    if (m_metric)
    {
        setRowValue<mm>(RowRadius, 1, r);
        setRowValue<um>(RowGrooveWidth, 1, w * 1000.0);
        // Land switches unit by size: 1.5 reads as 1.5 mm, 0.25 as 250 um, and 0.005 as 5.0 um
        // with a decimal, since whole numbers would be too coarse there. Infinite land takes the
        // first branch.
        if (land > 1.0)
            setRowValue<mm>(RowLand, 1, land);
        else
            setRowValue<um>(RowLand, land <= 0.01 ? 1 : 0, land * 1000.0);
        setRowValue<cmps>(RowVelocity, 1, v);
        setRowValue<lpmm>(RowPitch, 1, 1.0 / p);
        setRowValue<um>(RowDepthControl, 1, (d - half) * 1000.0);
        setRowValue<um>(RowExcursion, 1, e * 1000.0);
    }
    else
    {
        // 5 / 127 is 1 / 25.4, millimetres to inches, and 5000 / 127 gives mil. A pitch of 0.127
        // mm becomes 0.005 inch, which reads as 200 lines per inch.
        setRowValue<in>(RowRadius, 3, r * 5.0 / 127.0);
        setRowValue<mil>(RowGrooveWidth, 2, w * 5000.0 / 127.0);
        setRowValue<mil>(RowLand, 2, land * 5000.0 / 127.0);
        setRowValue<cmps>(RowVelocity, 1, v);
        setRowValue<lpi>(RowPitch, 0, 1.0 / (p * 5.0 / 127.0));
        setRowValue<mil>(RowDepthControl, 1, (d - half) * 5000.0 / 127.0);
        setRowValue<mil>(RowExcursion, 1, e * 5000.0 / 127.0);
    }
}

void KvScopeDetails::paint(juce::Graphics& g)
{
    // Partly transparent, so the picture behind the rows still shows through.
    g.setColour(styleColour(18).withAlpha(0.7f));
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()), 5.0f);
}

void KvScopeDetails::resized()
{
    const float m = styleDimension(6);
    // The 7 stands for the row count. Rounding down leaves spare pixels at the bottom: with a
    // height of 160 and m of 5, 150 / 7 gives rows of 21.
    const int h = static_cast<int>((static_cast<float>(getHeight()) - 2.0f * m) / 7.0f);
    auto& first = m_rows[0];
    // The width of 0 is provisional: the stretch to the right edge below sets it, and the other
    // rows then copy the size.
    first.setSize(0, h);
    KvLayout::relative(this, first, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, m, m);
    KvLayout::relative(this, first, KvLayout::Stretch | KvLayout::AlignRightEdge, m, 0.0f);
    for (std::size_t k = 1; k < m_rows.size(); ++k)
        KvLayout::relative(m_rows[k - 1], m_rows[k],
                           KvLayout::AttachBelow | KvLayout::EqualSize | KvLayout::AlignLeftEdge, 0.0f, 0.0f);
}
} // namespace KV::UI
