#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Main/MainComponent/MainComponent.h"
#include "UserInterface/Command/KvCommandHandler.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "UserInterface/Sections/Scope/KvScopeSection.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Source/UserInterface/Sections/Control/KvControlBarTestSupport.h"
#include "Source/UserInterface/Sections/Scope/KvScopeTestSupport.h"

namespace
{
using Id = KV::UI::KvCommandIdentifier;
using KV::UI::KvScopeSection;
using ScopeTicks = std::vector<std::pair<int, bool>>;

struct KvScopeItems
{
    bool details = false;
    bool legend = false;
    bool ruler = true;
    int zoom = 200;
};

KvScopeItems readScopeItems()
{
    KvScopeItems items;
    KV::Test::editProject(
        [&](const KV::ProjectHandling::KvProjectDataAccess& access)
        {
            const auto& general = access.getApplicationSettingsConst().m_general_settings;
            items = {general.m_scope_view_show_details.get(), general.m_scope_view_show_legend.get(),
                     general.m_scope_view_show_ruler.get(), general.m_scope_view_ruler_zoom_factor.get()};
        });
    return items;
}

void writeScopeItems(const KvScopeItems& items)
{
    KV::Test::editProject(
        [&](const KV::ProjectHandling::KvProjectDataAccess& access)
        {
            auto& general = access.getApplicationSettings().m_general_settings;
            general.m_scope_view_show_details = items.details;
            general.m_scope_view_show_legend = items.legend;
            general.m_scope_view_show_ruler = items.ruler;
            general.m_scope_view_ruler_zoom_factor.getValueRef() = items.zoom;
        });
}

// The scope's own ticks: the main component's other sections tick their
// commands on the same messages (the analysis settings on a settings change).
ScopeTicks scopeTicksOf(const ScopeTicks& ticks)
{
    ScopeTicks own;
    std::copy_if(ticks.begin(), ticks.end(), std::back_inserter(own),
                 [](const auto& tick)
                 {
                     return tick.first >= static_cast<int>(Id::AnalysisToggleScopeZoom) &&
                            tick.first <= static_cast<int>(Id::AnalysisToggleScopeLegend);
                 });
    return own;
}

bool isTicked(Id command)
{
    return InterfaceManager().getInterface<KV::UI::KvICommandHandler>()->getCommand(command)->isTicked();
}

class KvScopeSectionTest : public KV::Test::KvUITest
{
protected:
    void SetUp() override
    {
        // The command table, so that the scope commands hold their ticks.
        dynamic_cast<KV::UI::KvCommandHandler&>(*InterfaceManager().getInterface<KV::UI::KvICommandHandler>())
            .setupCommands(&m_main);
        KV::Test::projectState().setAnalysisParameter(KV::Data::KvAnalysisParameter::Width);
        ASSERT_TRUE(KV::Test::deliverPosted());
    }
    void show()
    {
        m_section = std::make_unique<KvScopeSection>();
        m_window = std::make_unique<KV::Test::KvTestWindow>(*m_section, 900, 800);
        m_section->setBounds(0, 0, 900, 800);
        ASSERT_TRUE(KV::Test::deliverPosted());
    }
    // The GL context goes before the window it is shown in.
    void close()
    {
        m_section.reset();
        m_window.reset();
    }
    void TearDown() override { close(); }
    KV::UI::KvScopeGLComponent& view() { return m_section->getScopeView(); }

    KV::Main::MainComponent m_main;
    std::unique_ptr<KvScopeSection> m_section;
    std::unique_ptr<KV::Test::KvTestWindow> m_window;
};

// The stored zoom steps 50 → 100 → 200 → 50; a value outside the pool steps
// to the next one above it.
TEST_F(KvScopeSectionTest, ZoomCommandCyclesTheStoredFactor)
{
    show();
    for (int expected : {50, 100, 200, 50})
    {
        m_section->handleCommandAnalysisToggleScopeZoom();
        EXPECT_EQ(readScopeItems().zoom, expected);
        EXPECT_EQ(view().getZoomFactor(), static_cast<float>(expected));
    }
    const struct
    {
        int stored;
        int next;
    } cases[] = {{10, 100}, {99, 100}, {150, 200}, {199, 200}, {250, 50}};
    for (const auto& c : cases)
    {
        writeScopeItems({false, false, true, c.stored});
        m_section->handleCommandAnalysisToggleScopeZoom();
        EXPECT_EQ(readScopeItems().zoom, c.next) << c.stored;
        EXPECT_EQ(view().getZoomFactor(), static_cast<float>(c.next)) << c.stored;
    }
}

// Built, the section ticks legend and details from the items and the ruler
// always; the settings message then brings view and ticks to the items.
TEST_F(KvScopeSectionTest, TicksFollowTheSettings)
{
    writeScopeItems({true, false, false, 100});
    KV::Test::KvTickRecorder ticks;
    show();
    EXPECT_EQ(ticks.m_ticks, (ScopeTicks{{60, false}, {59, true}, {57, true}}));
    ticks.m_ticks.clear();

    KV::Test::setDisplayUnits(false);
    m_section->handleMessageApplicationSettingsChanged(KvScopeSection::ApplicationSettingsChangedMessage());
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_EQ(ticks.m_ticks, (ScopeTicks{{57, false}, {60, false}, {59, true}}));
    EXPECT_FALSE(view().getRuler().isVisible());
    EXPECT_FALSE(view().getLegend().isVisible());
    EXPECT_TRUE(view().getDetails().isVisible());
    EXPECT_EQ(view().getZoomFactor(), 100.0f);
    KV::Test::setDisplayUnits(true);
}

// Details and legend show what their ticks say from the start, also when no
// settings message follows (no stored settings at the first use), and a
// switch of the display units keeps both as they were.
TEST_F(KvScopeSectionTest, DetailsAndLegendShowWhatTheyAreTickedFromTheStartAndThroughAUnitsSwitch)
{
    const struct
    {
        bool details;
        bool legend;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "details " << c.details << ", legend " << c.legend);
        writeScopeItems({c.details, c.legend, true, 200});
        show();
        const auto expectShown = [&](const char* when)
        {
            EXPECT_EQ(view().getDetails().isVisible(), c.details) << when;
            EXPECT_EQ(isTicked(Id::AnalysisToggleScopeDetails), c.details) << when;
            EXPECT_EQ(view().getLegend().isVisible(), c.legend) << when;
            EXPECT_EQ(isTicked(Id::AnalysisToggleScopeLegend), c.legend) << when;
        };
        expectShown("built");
        for (const bool metric : {false, true})
        {
            KV::Test::setDisplayUnits(metric);
            KV::Messaging::KvMessageHandler::postMessageAsync(new KvScopeSection::ApplicationSettingsChangedMessage());
            ASSERT_TRUE(KV::Test::deliverPosted());
            expectShown(metric ? "back to metric" : "switched to imperial");
        }
        close();
    }
}

// While another thread holds the project, a toggle leaves view, item and tick
// as they were; once free, the same command shows the change in all three.
TEST_F(KvScopeSectionTest, ToggleWhileTheProjectIsBusyChangesNothing)
{
    show();
    // Until the first settings message the view shows all its children.
    m_section->handleMessageApplicationSettingsChanged(KvScopeSection::ApplicationSettingsChangedMessage());
    ASSERT_TRUE(KV::Test::deliverPosted());
    ASSERT_TRUE(isTicked(Id::AnalysisToggleScopeRuler));
    ASSERT_TRUE(view().getRuler().isVisible());
    KV::Test::KvTickRecorder ticks;
    const struct
    {
        void (KvScopeSection::*command)();
        Id id;
        const juce::Component* child;
    } cases[] = {{&KvScopeSection::handleCommandAnalysisToggleScopeRuler, Id::AnalysisToggleScopeRuler,
                  &view().getRuler()},
                 {&KvScopeSection::handleCommandAnalysisParameterWindow, Id::AnalysisToggleScopeDetails,
                  &view().getDetails()},
                 {&KvScopeSection::handleCommandAnalysisToggleScopeLegend, Id::AnalysisToggleScopeLegend,
                  &view().getLegend()}};
    for (const auto& c : cases)
    {
        const bool shown = c.child->isVisible();
        ASSERT_EQ(isTicked(c.id), shown);
        {
            KV::Test::KvProjectDataLockHolder holder(KV::ProjectHandling::AccessType::Write);
            ASSERT_TRUE(holder.isHeld());
            (m_section.get()->*c.command)();
            EXPECT_EQ(c.child->isVisible(), shown) << static_cast<int>(c.id);
        }
        ASSERT_TRUE(KV::Test::deliverPosted());
        EXPECT_TRUE(ticks.m_ticks.empty()) << static_cast<int>(c.id);
        EXPECT_EQ(isTicked(c.id), shown);

        (m_section.get()->*c.command)();
        ASSERT_TRUE(KV::Test::deliverPosted());
        EXPECT_EQ(c.child->isVisible(), !shown) << static_cast<int>(c.id);
        EXPECT_EQ(isTicked(c.id), !shown) << static_cast<int>(c.id);
        EXPECT_EQ(ticks.m_ticks, (ScopeTicks{{static_cast<int>(c.id), !shown}}));
        ticks.m_ticks.clear();
    }
    const auto items = readScopeItems();
    EXPECT_FALSE(items.ruler);
    EXPECT_TRUE(items.details);
    EXPECT_TRUE(items.legend);
}

// Built while the project is busy, the section is still complete: its
// buttons, its ticks from the items' defaults and its message handlers.
TEST_F(KvScopeSectionTest, BuiltWhileBusyIsComplete)
{
    writeScopeItems({true, true, true, 200});
    KV::Test::KvTickRecorder ticks;
    {
        KV::Test::KvProjectDataLockHolder holder(KV::ProjectHandling::AccessType::Write);
        ASSERT_TRUE(holder.isHeld());
        m_section = std::make_unique<KvScopeSection>();
    }
    m_window = std::make_unique<KV::Test::KvTestWindow>(*m_section, 900, 800);
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_EQ(m_section->getNumChildComponents(), 6);
    EXPECT_EQ(ticks.m_ticks, (ScopeTicks{{60, false}, {59, false}, {57, true}}));
    ticks.m_ticks.clear();
    KV::Messaging::KvMessageHandler::postMessageAsync(new KvScopeSection::ApplicationSettingsChangedMessage());
    ASSERT_TRUE(KV::Test::deliverPosted());
    // Those of the main component's section and this one's.
    EXPECT_EQ(scopeTicksOf(ticks.m_ticks),
              (ScopeTicks{{57, true}, {60, true}, {59, true}, {57, true}, {60, true}, {59, true}}));
}

// The legend follows the analysis parameter through the project state.
TEST_F(KvScopeSectionTest, LegendFollowsTheAnalysisParameter)
{
    show();
    KV::Test::projectState().setAnalysisParameter(KV::Data::KvAnalysisParameter::Land);
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_EQ(view().getLegend().getNameLabel().getText(), "Land");
    KV::Test::projectState().setAnalysisParameter(KV::Data::KvAnalysisParameter::Velocity);
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_EQ(view().getLegend().getNameLabel().getText(), "Stylus Velocity");
}
} // namespace
