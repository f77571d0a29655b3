/*
 * Serves the list box from a snapshot of issues and the unit setting, which update takes under a
 * read lock. update does not tell the list box, so its caller must refresh the list's content
 * afterwards. Painting, tooltips and seeking then index the snapshot, each after a range check,
 * because a row number can be older than the latest snapshot.
 */
#include "UserInterface/Sections/Analysis/KvAnalysisListBoxModel.h"

#include "Components/AudioController/KvIAudioController.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Sections/Analysis/KvAnalysisListBoxItem.h"
#include "Utilities/KvSourceLocationInfo.h"

namespace KV::UI
{
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;

KvAnalysisListBoxModel::KvAnalysisListBoxModel()
    : m_audio_controller(InterfaceManager().getInterface<KvIAudioController>())
{
}

KvAnalysisListBoxModel::~KvAnalysisListBoxModel() = default;

void KvAnalysisListBoxModel::update(KV::Data::KvAnalysisParameter parameter)
{
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    // Without the lock the previous rows and units stay in place until a later call succeeds.
    if (!lock.tryLock(AccessType::Read))
        return;
    const auto access = lock.getAccess();
    m_display_units_metric = access.getApplicationSettingsConst().isDisplayUnitsMetric();
    const KV::Data::KvProjectDataChangePropagationInhibitor inhibitor(
        KV::Data::InhibitionType::CurrentThread, KV::Data::KvProjectDataChangePropagationInhibitor::StartAtOnce);
    const auto& analysis = access.getProjectSettingsConst().m_analysis_settings;
    m_issues = access.getCurrentSideConst().getIssueContainerRefConst().getIssues(
        parameter, analysis.m_issue_sorting.get(), analysis.m_issue_level_filter.get());
}

int KvAnalysisListBoxModel::getNumRows()
{
    return static_cast<int>(m_issues.size());
}

// Empty because each row is drawn by the component that refreshComponentForRow supplies.
void KvAnalysisListBoxModel::paintListBoxItem(int, juce::Graphics&, int, int, bool) {}

// Takes over existing: it is either filled again and returned, or deleted here. The list box owns
// whatever is returned, so the model keeps no pointer to it.
juce::Component* KvAnalysisListBoxModel::refreshComponentForRow(int row, bool isRowSelected,
                                                                juce::Component* existing)
{
    if (row < 0 || row >= getNumRows())
    {
        delete existing;
        return nullptr;
    }
    // Both a null pointer and a component of another type end up as null here; deleting a null
    // pointer does nothing, so one branch covers both.
    auto* item = dynamic_cast<KvAnalysisListBoxItem*>(existing);
    if (item == nullptr)
    {
        delete existing;
        item = new KvAnalysisListBoxItem();
    }
    item->setIssue(m_issues[static_cast<std::size_t>(row)], m_display_units_metric);
    item->setSelected(isRowSelected);
    return item;
}

juce::String KvAnalysisListBoxModel::getTooltipForRow(int row)
{
    if (row < 0 || row >= getNumRows())
        return {};
    return KvAnalysisListBoxItem::wholeText(m_issues[static_cast<std::size_t>(row)], m_display_units_metric);
}

void KvAnalysisListBoxModel::seekToIssue(int row)
{
    // A row outside the snapshot leaves the play position where it is.
    if (row < 0 || row >= getNumRows())
        return;
    // The start the row lists, not the peak that lies some milliseconds in.
    m_audio_controller->setPlayheadPosition(m_issues[static_cast<std::size_t>(row)].m_start_sample.get());
}

void KvAnalysisListBoxModel::listBoxItemDoubleClicked(int row, const juce::MouseEvent&)
{
    seekToIssue(row);
}

void KvAnalysisListBoxModel::returnKeyPressed(int lastRowSelected)
{
    seekToIssue(lastRowSelected);
}
} // namespace KV::UI
