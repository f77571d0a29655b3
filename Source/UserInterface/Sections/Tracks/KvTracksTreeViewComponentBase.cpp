#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentBase.h"

#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::UI
{
KvTracksTreeViewComponentBase::KvTracksTreeViewComponentBase()
    : m_project_handler(InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectHandler>())
{
}

KvTracksTreeViewComponentBase::~KvTracksTreeViewComponentBase() = default;

float KvTracksTreeViewComponentBase::timeColumnWidth(const juce::Label& label)
{
    const auto border = label.getBorderSize();
    // Whole pixels up: a column a fraction too narrow would cut the time short.
    return std::ceil(label.getFont().getStringWidthFloat("00:00.000")) +
           static_cast<float>(border.getLeft() + border.getRight());
}

float KvTracksTreeViewComponentBase::numberColumnWidth(const juce::Label& label)
{
    return 2.0f * label.getFont().getStringWidthFloat("00");
}
} // namespace KV::UI
