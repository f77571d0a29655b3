/*
 * Lets the user edit five filters of one effects container and see the responses redrawn. The
 * constructor fixes the sample rate, builds the graph and control groups, computes the frequency
 * grid, draws once and registers for notifications last. Edits come back on two routes:
 * controlValueChanged redraws the curves directly, while projectDataItemChanged queues a rebuild
 * of the groups followed by a redraw. Both routes read the same container, so controls and curves
 * are refreshed from one source.
 */
#include "UserInterface/Windows/EffectsDialog/KvEffectsDialog.h"

#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Common/KvComponentTask.h"
#include "UserInterface/Windows/EffectsDialog/KvEffectControls.h"
#include "UserInterface/Windows/EffectsDialog/KvEffectResponse.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
namespace
{
using KV::Data::KvEffectId;

// The action marks the writes of this dialog's controls, and the domain is what
// projectDataItemChanged and the registration compare. The two belong together: with a mismatched
// pair the dialog would not hear its own edits.
constexpr auto effects_dialog_action = KV::Data::KvNotificationAction::EffectsDialog_General;
constexpr auto effects_dialog_domain = KV::Data::KvNotificationDomain::EffectsDialog;
} // namespace

KvEffectsDialog::KvEffectsDialog(const juce::String& title, std::shared_ptr<KV::Data::KvAudioEffectsContainer> effects)
    : m_effects_container(std::move(effects))
{
    addAndMakeVisible(m_title_label);
    m_title_label.setFont(styleFont(0));
    m_title_label.setMinimumHorizontalScale(1.0f);
    m_title_label.setColour(juce::Label::textColourId, styleColour(2));
    m_title_label.setText(title, juce::dontSendNotification);

    // Read once: the graph's grid lines and the response grid must use the same rate, or the
    // curves would not fit the scale.
    m_sample_rate = KV::Audio::KvSampleRateHandler::getSampleRate();
    m_filter_graph = std::make_unique<KvFilterGraph>(m_sample_rate);
    addAndMakeVisible(*m_filter_graph);

    addAndMakeVisible(m_ok_button);
    m_ok_button.setButtonText(KV::Resources::translate(KV::Resources::TextIdDialogButtonsOk));
    m_ok_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { endModal(1); });
    addAndMakeVisible(m_cancel_button);
    m_cancel_button.setButtonText(KV::Resources::translate(KV::Resources::TextIdDialogButtonsCancel));
    m_cancel_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { endModal(2); });

    // The order matters: the redraw needs the frequency grid, and registering last means that a
    // notification finds the groups, grid and graph in place.
    updateControls();
    buildFrequencyGrid();
    updateFilterGraph();
    registerForNotifications();
}

KvEffectsDialog::~KvEffectsDialog()
{
    unregisterFromNotifications();
}

void KvEffectsDialog::endModal(int result)
{
    // Without a surrounding DialogWindow, as when the component is shown on its own, the buttons
    // do nothing.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}

void KvEffectsDialog::updateControls()
{
    // Controls record the action current when they are built and write under
    // it; only their edits carry it, so the dialog hears exactly its own.
    KV::Data::KvNotificationChangeInfo scope(effects_dialog_action);
    // The container must hold all five kinds, since the record is dereferenced without a null
    // check.
    const auto rebuild = [this](std::unique_ptr<KvSwitchableControlGroup>& member, KvEffectId id)
    { KvEffectControls::rebuildGroup(*this, member, id, *m_effects_container->getEffectBase(id), this); };
    rebuild(m_high_pass_group, KvEffectId::HighPass);
    rebuild(m_low_pass_group, KvEffectId::LowPass);
    rebuild(m_low_shelf_group, KvEffectId::LowShelf);
    rebuild(m_high_shelf_group, KvEffectId::HighShelf);
    rebuild(m_elliptic_group, KvEffectId::Elliptic);
    // The new groups have no position yet, and a rebuild need not change the dialog's size, so the
    // layout is run by hand.
    resized();
}

void KvEffectsDialog::resized()
{
    // The elliptic group is the last one updateControls builds, so once it exists the other four
    // do too. Earlier calls have nothing to lay out.
    if (m_elliptic_group == nullptr)
        return;
    const float d = 1.5f * styleDimension(4);
    // Two columns of 180 and 220 make up the 400, with d as the unit for the margins and the gap
    // between them.
    const float w = 3.0f * d + 400.0f - 8.0f;
    m_title_label.setSize(static_cast<int>(w - 2.0f * d), static_cast<int>(m_title_label.getFont().getHeight()));
    KvLayout::relative(this, m_title_label, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, d - 3.0f, d);
    m_filter_graph->setSize(m_title_label.getWidth() - 8, 200);
    KvLayout::relative(m_title_label, *m_filter_graph, KvLayout::AlignLeftEdge | KvLayout::AttachBelow, 8.0f,
                       styleDimension(6));
    // Each component is placed relative to one already placed, so a call must not move ahead of
    // the one that places its anchor.
    m_high_pass_group->setSize(180, 0);
    KvLayout::relative(*m_filter_graph, *m_high_pass_group, KvLayout::AlignLeftEdge | KvLayout::AttachBelow, -8.0f, d);
    m_low_shelf_group->setSize(180, 0);
    KvLayout::relative(*m_high_pass_group, *m_low_shelf_group, KvLayout::AlignLeftEdge | KvLayout::AttachBelow, 0.0f, d);
    m_elliptic_group->setSize(180, 0);
    KvLayout::relative(*m_low_shelf_group, *m_elliptic_group, KvLayout::AlignLeftEdge | KvLayout::AttachBelow, 0.0f, d);
    m_low_pass_group->setSize(220, 0);
    KvLayout::relative(*m_high_pass_group, *m_low_pass_group, KvLayout::AlignTopEdge | KvLayout::AttachRight, d, 0.0f);
    m_high_shelf_group->setSize(220, 0);
    KvLayout::relative(*m_low_pass_group, *m_high_shelf_group, KvLayout::AlignLeftEdge | KvLayout::AttachBelow, 0.0f, d);
    const float gap = styleDimension(7);
    // The two buttons and the gap fill the 220 column: with a gap of 10 each would be 105 wide.
    m_cancel_button.setSize(static_cast<int>((220.0f - gap) * 0.5f), static_cast<int>(styleDimension(11)));
    KvLayout::relative(*m_elliptic_group, m_cancel_button, KvLayout::AlignBottomEdge | KvLayout::AttachRight, d, gap);
    KvLayout::relative(m_cancel_button, m_ok_button,
                       KvLayout::AlignTopEdge | KvLayout::EqualSize | KvLayout::AttachRight, gap, 0.0f);
    // The height follows from the lowest button, so this comes last. Changing the size calls
    // resized again, and that pass computes the same size and ends there.
    setSize(static_cast<int>(w), static_cast<int>(static_cast<float>(m_ok_button.getBottom()) + d));
}

void KvEffectsDialog::buildFrequencyGrid()
{
    // The grid depends on the rate alone, so it is built once and not at each redraw.
    m_frequencies = KvEffectResponse::buildFrequencyGrid(m_sample_rate);
    m_magnitudes.clearQuick();
    m_magnitudes.insertMultiple(0, 1.0, m_frequencies.size());
}

void KvEffectsDialog::updateFilterGraph()
{
    // The elliptic filter is left out of the combined kinds because updateGraph draws it as a
    // curve of its own.
    KvEffectResponse::updateGraph(*m_filter_graph, *m_effects_container,
                                  {KvEffectId::LowPass, KvEffectId::HighPass, KvEffectId::LowShelf, KvEffectId::HighShelf},
                                  m_sample_rate, m_frequencies, m_magnitudes);
}

void KvEffectsDialog::controlValueChanged(juce::Component*)
{
    // Only the curves are refreshed here. The groups stay, so the control that is calling survives
    // its own callback.
    updateFilterGraph();
}

void KvEffectsDialog::projectDataItemChanged(KV::Data::KvNotificationData::Ptr data)
{
    // Changes of other domains are dropped, and the assertion fires only if the notification asks
    // for unhandled ones to be reported.
    if (data->getDomain() != effects_dialog_domain)
    {
        if (data->getReportUnhandled())
            KV_ASSERT(!"projectDataItemChanged() called for not registered id.");
        return;
    }
    // The control whose commit this is still runs its handler, and the
    // rebuild deletes every control: rebuild later, and not at all once the
    // dialog is gone.
    KvComponentTask::callLater<KvEffectsDialog>(
        *this,
        [](KvEffectsDialog& dialog)
        {
            // The rebuild also brings the knobs in line with EffectEnabled, which is read while a
            // group is being built. The curves follow from the same container.
            dialog.updateControls();
            dialog.updateFilterGraph();
        },
        KV_SOURCE_LOCATION);
}

KV::Data::KvNotificationProfile::EntryList KvEffectsDialog::getNotificationRegistrations()
{
    using KV::Data::ItemId;
    auto entry = std::make_shared<KV::Data::KvNotificationProfile::Entry>();
    entry->domain = effects_dialog_domain;
    entry->source = Orlisk::Typewrapper::ChangeSource::Setter;
    // Covers the parameters the five groups edit. A group that gains a control for another
    // parameter needs its id here too.
    entry->enabled_ids = {ItemId::FilterQ,       ItemId::FilterSlope, ItemId::Frequency,  ItemId::AudioGain,
                          ItemId::EffectEnabled, ItemId::EffectId,    ItemId::EffectType, ItemId::EffectShowCurve};
    return {entry};
}
} // namespace KV::UI
