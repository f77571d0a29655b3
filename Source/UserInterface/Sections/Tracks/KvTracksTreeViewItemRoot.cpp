/*
 * Builds the top level of the tree from the project's sides and paints the column headings above
 * them. The constructor does not wait for a busy project but leaves the root without items;
 * wasBuilt() tells that case from an empty project, so ask it before taking a root without items
 * as final.
 */
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemRoot.h"

#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemSide.h"

namespace KV::UI
{
KvTracksTreeViewItemRoot::KvTracksTreeViewItemRoot(bool readOnly)
    : KvTracksTreeViewItemBase(-1, -1, -1, readOnly, false)
{
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    if (!lock.tryLock(KV::ProjectHandling::AccessType::Read))
        return;
    // Set before the empty check: an empty project counts as built, with no items.
    m_built = true;
    const auto access = lock.getAccess();
    auto& project = access.getProjectData();
    if (project.isEmpty())
        return;
    auto& sides = project.getSidesRef();
    const int n = static_cast<int>(sides.size());
    const int current = access.getCurrentSideIndex();
    // The root takes ownership of the new items. With a single side none is marked as current, as
    // there is nothing to tell apart.
    for (int i = 0; i < n; ++i)
        addSubItem(new KvTracksTreeViewItemSide(sides[static_cast<std::size_t>(i)], i, readOnly, n >= 2 && i == current));
}

KvTracksTreeViewItemRoot::KvTracksTreeViewItemRoot(Empty) : KvTracksTreeViewItemBase(-1, -1, -1, true, false)
{
}

std::unique_ptr<KvTracksTreeViewItemRoot> KvTracksTreeViewItemRoot::makeEmpty()
{
    return std::unique_ptr<KvTracksTreeViewItemRoot>(new KvTracksTreeViewItemRoot(Empty{}));
}

KvTracksTreeViewItemRoot::~KvTracksTreeViewItemRoot()
{
    clearSubItems();
}

void KvTracksTreeViewItemRoot::itemOpennessChanged(bool isNowOpen)
{
    // Keeps the root open; the nested call arrives with true and ends there.
    if (!isNowOpen)
        setOpen(true);
}

void KvTracksTreeViewItemRoot::paintItem(juce::Graphics& g, int width, int height)
{
    if (getNumSubItems() == 0)
        return;
    namespace Text = KV::Resources;
    g.setColour(styleColour(37));
    g.fillRect(1, 1, width - 2, height - 2);
    g.setFont(styleFont(11));
    g.setColour(styleColour(24));
    const int baseline = height - 5;
    // Number and title are placed from the left edge, the rest from the right, so at width 500
    // Gain starts at 292 and Duration at 440.
    const std::pair<int, const Text::TextKey*> columns[] = {
        {13, &Text::TextIdMainTracksSectionTableHeaderNumber},
        {34, &Text::TextIdMainTracksSectionTableHeaderTitle},
        {width - 208, &Text::TextIdMainTracksSectionTableHeaderGain},
        {width - 178, &Text::TextIdMainTracksSectionTableHeaderEffects},
        {width - 128, &Text::TextIdMainTracksSectionTableHeaderStart},
        {width - 60, &Text::TextIdMainTracksSectionTableHeaderDuration}};
    for (const auto& [x, key] : columns)
        g.drawSingleLineText(Text::translate(*key), x, baseline, juce::Justification::left);
}
} // namespace KV::UI
