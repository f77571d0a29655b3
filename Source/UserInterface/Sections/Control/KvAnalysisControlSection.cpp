/*
 * Wires four mode buttons to their display commands and marks each with dots for the warnings and
 * errors found on the current side. The constructor fixes the wiring once; after that, entering
 * the DiscLayout state is what makes this code read the project and refresh the dots. The refresh
 * tallies the issues by analysed quantity under a read lock and then sets both dots of each
 * button, so that old dots disappear as well. Layout starts from the depth button, and the others
 * are chained to it.
 */
#include "UserInterface/Sections/Control/KvAnalysisControlSection.h"

#include <algorithm>
#include <array>

#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Command/KvCommandHandler.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
namespace
{
// JUCE applies a radio group among the children of one parent: switching one button on switches
// off the others that share this id.
constexpr int analysis_radio_group = 30;
} // namespace

KvAnalysisControlSection::KvAnalysisControlSection()
{
    // The command handler must already be registered when a section is built, because the loop
    // below calls it at once.
    m_command_handler = InterfaceManager().getInterface<KvICommandHandler>();
    using Id = KvCommandIdentifier;
    struct Setup
    {
        KvAnalysisModeButton& button;
        int drawable;
        int margin;
        Id command;
        bool ticked;
    };
    // One row per button keeps its drawable, margin, command and first ticked state together.
    // Exactly one row is ticked, which suits a radio group: velocity is the quantity selected at
    // the start.
    const std::array<Setup, 4> setups{{{m_velocity_button, 40, 2, Id::AnalysisShowStylusVelocity, true},
                                       {m_width_button, 41, 3, Id::AnalysisShowGrooveWidth, false},
                                       {m_depth_button, 12, 3, Id::AnalysisShowGrooveDepth, false},
                                       {m_land_button, 21, 3, Id::AnalysisShowLand, false}}};
    for (const auto& setup : setups)
    {
        addAndMakeVisible(setup.button);
        setup.button.setRadioGroupId(analysis_radio_group, juce::sendNotification);
        setup.button.setDrawables(styleDrawable(setup.drawable), setup.margin);
        m_command_handler->setCommandToTrigger(&setup.button, setup.command);
        KV::Messaging::KvMessageHandler::postMessageAsync(
            new KvCommandHandler::MessageChangeCommandTicked(setup.command, setup.ticked));
    }
}

KvAnalysisControlSection::~KvAnalysisControlSection() = default;

void KvAnalysisControlSection::updateButtons()
{
    using namespace KV::ProjectHandling;
    using KV::Data::KvAnalysisParameter;
    using KV::Data::KvIssueLevel;
    // Constructed without locking, so that the attempt below can fail instead of blocking. Once
    // taken, the lock is held until the function returns, which covers the whole walk over the
    // issues.
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    // The message thread never waits: a busy project keeps the dots as they are.
    if (!lock.tryLock(AccessType::Read))
        return;
    const auto issues = lock.getAccess().getCurrentSideConst().getIssueContainerRefConst().getAllIssues(
        KV::Data::KvIssueSorting::Timestamp, KV::Data::KvIssueFilter::WarningsAndErrors);

    // Warnings and errors per quantity, indexed by the parameter's value.
    std::array<int, 4> warnings{};
    // Both arrays start at zero, so a quantity without issues ends with both dots off. Two width
    // warnings and one depth error give the width button (true, false), the depth button (false,
    // true) and the others (false, false).
    std::array<int, 4> errors{};
    for (const auto& issue : issues)
    {
        const KvIssueLevel level = issue.m_level.get();
        if (level != KvIssueLevel::Warning && level != KvIssueLevel::Error)
        {
            KV_ASSERT(!"Unknown Issue::Level");
            continue;
        }
        const auto parameter = static_cast<int>(issue.m_parameter.get());
        // The value becomes an array index below, so anything outside 0 to 3 is skipped before it
        // can write past the arrays.
        if (parameter < 0 || parameter >= 4)
        {
            KV_ASSERT(!"Unknown Issue::Parameter");
            continue;
        }
        ++(level == KvIssueLevel::Warning ? warnings : errors)[static_cast<std::size_t>(parameter)];
    }
    const std::array<std::pair<KvAnalysisModeButton*, KvAnalysisParameter>, 4> buttons{
        {{&m_velocity_button, KvAnalysisParameter::Velocity},
         {&m_width_button, KvAnalysisParameter::Width},
         {&m_depth_button, KvAnalysisParameter::Depth},
         {&m_land_button, KvAnalysisParameter::Land}}};
    for (const auto& [button, parameter] : buttons)
    {
        // This index is not checked again: the four named parameters must keep the values 0 to 3.
        // A fifth quantity needs larger arrays, a wider range check and a button.
        const auto index = static_cast<std::size_t>(parameter);
        button->setIssueIndicators(warnings[index] > 0, errors[index] > 0);
    }
}

void KvAnalysisControlSection::paint(juce::Graphics&)
{
}

void KvAnalysisControlSection::resized()
{
    using L = KvLayout;
    constexpr float button = 60.0f;
    m_depth_button.setSize(static_cast<int>(button), static_cast<int>(styleDimension(11)));
    // 45 px right of the middle; in a narrow bar moved left as far as the last
    // button needs to stay inside, but never past the left edge.
    const float half = 0.5f * static_cast<float>(getWidth());
    // The land button ends 90 px right of the depth button's middle and the velocity button starts
    // 150 px left of it. At a width of 300, half is 150 and the full shift of 45 fits. At 260 the
    // shift is 40, which puts the right end at 130 + 40 + 90 = 260. At 240 it is 30 and the row
    // fills the bar exactly.
    const float shift = std::min(45.0f, std::max(half - 1.5f * button, 2.5f * button - half));
    L::relative(this, m_depth_button, L::CenterHorizontally | L::CenterVertically, shift, 0.0f);
    const int rule = L::CenterVertically | L::EqualSize;
    // The order matters: each call reads the position and size of a button placed before it, so
    // the depth button comes first and width comes before velocity.
    L::relative(m_depth_button, m_land_button, L::AttachRight | rule, 0.0f, 0.0f);
    L::relative(m_depth_button, m_width_button, L::AttachLeft | rule, 0.0f, 0.0f);
    L::relative(m_width_button, m_velocity_button, L::AttachLeft | rule, 0.0f, 0.0f);
}

void KvAnalysisControlSection::StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr)
{
    using StateMachineClient::StateId;
    switch (state)
    {
    // Issues are counted again on each entry to this state. The processing states leave the dots
    // alone, and a state not listed here asserts.
    case StateId::DiscLayout: updateButtons(); break;
    case StateId::ProjectProcessing:
    case StateId::GrooveProcessing:
    case StateId::TracksProcessing: break;
    default: KV_ASSERT(!"Unknown StateEvent id in switch case"); break;
    }
}

void KvAnalysisControlSection::StateExit(StateMachineClient::StateId, StateMachineClient::EventPtr)
{
}
} // namespace KV::UI
