#pragma once

#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemBase.h"

namespace KV::UI
{
// The root of the tracks tree: paints the column header and builds one side
// item per side of the project, under a project-data read try-lock.
class KvTracksTreeViewItemRoot : public KvTracksTreeViewItemBase, public KvUIComponent
{
public:
    explicit KvTracksTreeViewItemRoot(bool readOnly);
    ~KvTracksTreeViewItemRoot() override;

    // A read-only root with no items, which reads nothing of the project:
    // the tree holds it while sides and tracks are being changed.
    static std::unique_ptr<KvTracksTreeViewItemRoot> makeEmpty();

    // False when the project data were busy and nothing was built.
    bool wasBuilt() const noexcept { return m_built; }

    bool mightContainSubItems() override { return true; }
    void itemOpennessChanged(bool isNowOpen) override;
    int getItemHeight() const override { return 18; }
    bool canBeSelected() const override { return false; }
    void paintItem(juce::Graphics& g, int width, int height) override;

private:
    struct Empty
    {
    };
    explicit KvTracksTreeViewItemRoot(Empty);

    bool m_built = false;
};
} // namespace KV::UI
