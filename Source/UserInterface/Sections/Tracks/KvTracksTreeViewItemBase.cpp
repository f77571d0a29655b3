/*
 * Keeps tree rows from becoming narrower than the view's minimum.
 */
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemBase.h"

#include "UserInterface/Sections/Tracks/KvTracksTreeView.h"

namespace KV::UI
{
int KvTracksTreeViewItemBase::getItemWidth() const
{
    const auto* view = dynamic_cast<const KvTracksTreeView*>(getOwnerView());
    if (view == nullptr)
        return -1;
    const int minimum = view->minimumRowWidth();
    // -1 makes JUCE fill the available width; with minimum 300, a visible width of 250 gives 300.
    return view->getViewport()->getMaximumVisibleWidth() < minimum ? minimum : -1;
}
} // namespace KV::UI
