#include <gtest/gtest.h>

#include "Infrastructure/StateMachine/KvEventSwitchCurrentSide.h"

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <limits>
#include <memory>

#include "Components/AudioController/KvIAudioController.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvLogCapture.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Appearance/KvColourMap.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "Support/KvAnalysisRecordsFixture.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Source/UserInterface/Sections/Record/KvRecordTestSupport.h"

namespace
{
using KV::ProjectHandling::ProjectStateFlags;
using KV::UI::KvRecordSection;
using StateId = StateMachineClient::StateId;
using units::length::millimeter_t;

constexpr double pi = juce::MathConstants<double>::pi;

int playhead()
{
    return InterfaceManager().getInterface<KvIAudioController>()->getPlayheadPosition();
}

void setFlags(std::initializer_list<ProjectStateFlags> flags)
{
    auto& state = KV::Test::projectState();
    for (auto flag : {ProjectStateFlags::HasGrooveData, ProjectStateFlags::HasAnalysisData,
                      ProjectStateFlags::GrooveNeedsUpdate, ProjectStateFlags::AnalysisNeedsUpdate})
        state.removeFlag(flag);
    for (auto flag : flags)
        state.addFlag(flag);
}

void setLeadInStartDiameter(double millimetres)
{
    KV::Test::editProject(
        [&](const KV::ProjectHandling::KvProjectDataAccess& access)
        {
            access.getProjectSettings().m_layout_settings.m_record_settings.m_lead_in_start_diameter.getValueRef() =
                millimeter_t(millimetres);
        });
}

// The record view as the main window holds it, 586 x 501, on screen.
class KvRecordSectionTest : public KV::Test::KvUITest
{
protected:
    void SetUp() override
    {
        KV::Test::projectState().setAnalysisParameter(KV::Data::KvAnalysisParameter::Width);
        m_view = std::make_unique<KV::Test::KvRecordViewHolder>(586, 501);
        m_window = std::make_unique<KV::Test::KvTestWindow>(*m_view, 586, 501);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_view->renderer.hasShaderProgram(); },
                                                   std::chrono::seconds(20)));
    }
    // The GL context goes before the window it is shown in.
    void TearDown() override
    {
        m_view.reset();
        m_window.reset();
    }

    KvRecordSection& section() { return m_view->section; }

    // Enters DiscLayout and, when a picture is asked for, waits for it.
    bool enterDiscLayout()
    {
        const int before = m_finished.count;
        section().StateEntry(StateId::DiscLayout, nullptr);
        if (!KV::Test::projectState().hasFlags(ProjectStateFlags::HasAnalysisData))
            return true;
        return KV::Test::pumpMessageLoopUntil([&] { return m_finished.count > before && section().isGrooveRendered(); });
    }

    KV::Test::KvRenderFinishedCounter m_finished;
    std::unique_ptr<KV::Test::KvRecordViewHolder> m_view;
    std::unique_ptr<KV::Test::KvTestWindow> m_window;
};

// Reference of the disc angle: groove sample p turned at 2 pi per
// revolution of N samples, plus an eighth of a turn.
double expectedDiscAngle(int p, double samples_per_revolution)
{
    return std::fmod(p * (2.0 * pi / samples_per_revolution) + pi / 4.0, 2.0 * pi);
}

double expectedArmAngle(double radius)
{
    return 1.0210176 - 2.0 * std::asin(radius / 414.0);
}

// 44.1 kHz at 33 1/3 rpm: 79380 samples per revolution, 44 per record of
// the fixture side (1000 records, radius 146.5 - 0.001 g).
TEST_F(KvRecordSectionTest, PlayPositionGivesDiscAndArmAngles)
{
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(44100.0));
    section().updateGrooveLayout();
    EXPECT_NEAR(section().getRadiansPerSample(), 7.9153e-5, 1e-9);
    const auto records = KV::Test::analysisRecords(1000);
    struct Case
    {
        const char* name;
        int audio_start;
        int record;
    };
    const Case cases[] = {{"lead-in start", 0, 0},
                          {"a revolution on", 79380, 999},
                          {"half a revolution", 39690, 902},
                          {"inside record 250", 44 * 250 + 43, 250},
                          {"last record", 44 * 999, 999},
                          {"past the last record", 44 * 5000, 999}};
    for (const auto& c : cases)
    {
        KV::Test::setSideRecords(records, c.audio_start);
        section().update();
        const int p = playhead() + c.audio_start;
        EXPECT_NEAR(section().getDiscAngle(), expectedDiscAngle(p, 79380.0), 2e-4) << c.name;
        const int record = std::min(p / 44, 999);
        EXPECT_EQ(record, c.record) << c.name;
        EXPECT_NEAR(section().getToneArmAngle(), expectedArmAngle(146.5 - 0.001 * record), 1e-5) << c.name;
    }

    // The arm against the radius: centre, 100 mm, 150 mm and the arm's reach.
    const struct
    {
        float radius;
        double angle;
    } arms[] = {{0.0f, 1.0210176}, {100.0f, 0.5331}, {150.0f, 0.2795}, {414.0f, 1.0210176 - pi}};
    for (const auto& arm : arms)
    {
        KV::Data::KvAnalysisBuffer one;
        KV::Data::KvAnalysisBlock block;
        block.average_radius = arm.radius;
        one.add(block);
        KV::Test::setSideRecords(one, 0);
        section().update();
        EXPECT_NEAR(section().getToneArmAngle(), arm.angle, 1e-4) << arm.radius;
    }
    // A radius with no arm position (not a number, beyond the arm's reach)
    // leaves the arm where it was.
    for (float radius : {std::numeric_limits<float>::quiet_NaN(), 420.0f})
    {
        KV::Data::KvAnalysisBuffer one;
        KV::Data::KvAnalysisBlock block;
        block.average_radius = radius;
        one.add(block);
        KV::Test::setSideRecords(one, 0);
        section().update();
        EXPECT_NEAR(section().getToneArmAngle(), 1.0210176 - pi, 1e-4) << radius;
    }
}

TEST_F(KvRecordSectionTest, LeadInDiameterChoosesTheRecordPicture)
{
    const struct
    {
        float diameter;
        int drawable;
    } cases[] = {{172.2f, 49}, {173.0f, 48}, {247.9f, 48}, {248.0f, 47}, {297.6f, 47},
                 {std::numeric_limits<float>::quiet_NaN(), 47}};
    for (const auto& c : cases)
        EXPECT_EQ(KvRecordSection::recordDrawableId(c.diameter), c.drawable) << c.diameter;

    // The section reads the diameter from the record settings.
    setLeadInStartDiameter(172.2);
    setFlags({});
    section().updateGrooveLayout();
    EXPECT_FLOAT_EQ(section().getLeadInStartDiameter(), 172.2f);
}

TEST_F(KvRecordSectionTest, LayoutAtHeight501)
{
    EXPECT_EQ(section().getSideInfoLabel().getBounds(), juce::Rectangle<int>(180, 180, 140, 140));
    EXPECT_EQ(section().getGrooveWarning().getBounds(), juce::Rectangle<int>(496, 411, 80, 80));
    EXPECT_EQ(section().getToneArmBounds(), juce::Rectangle<float>(465.0f, 0.0f, 108.0f, 407.0f));
    EXPECT_FLOAT_EQ(section().getToneArmPivot().x, 519.0f);
    EXPECT_NEAR(section().getToneArmPivot().y, 85.64, 0.01);
    EXPECT_TRUE(section().isOpaque());
    EXPECT_FALSE(section().getGrooveWarning().isVisible());
}

// Entering DiscLayout: a picture when there is analysis data, the warning
// when it is also out of date; ProjectStateFlagsChanged then follows
// GrooveNeedsUpdate alone.
TEST_F(KvRecordSectionTest, StateEntryAndFlagsDriveWarningAndPictures)
{
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(44100.0));
    KV::Test::setSideRecords(KV::Test::analysisRecords(3000));
    const struct
    {
        bool analysis;
        bool analysis_outdated;
        bool warning;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
    for (const auto& c : cases)
    {
        std::initializer_list<ProjectStateFlags> with_outdated{ProjectStateFlags::HasAnalysisData,
                                                               ProjectStateFlags::AnalysisNeedsUpdate};
        if (c.analysis)
            setFlags(c.analysis_outdated ? with_outdated
                                         : std::initializer_list<ProjectStateFlags>{ProjectStateFlags::HasAnalysisData});
        else
            setFlags(c.analysis_outdated ? std::initializer_list<ProjectStateFlags>{ProjectStateFlags::AnalysisNeedsUpdate}
                                         : std::initializer_list<ProjectStateFlags>{});
        ASSERT_TRUE(enterDiscLayout()) << c.analysis << c.analysis_outdated;
        EXPECT_EQ(section().isGrooveRendered(), c.analysis) << c.analysis << c.analysis_outdated;
        EXPECT_EQ(section().getGrooveWarning().isVisible(), c.warning) << c.analysis << c.analysis_outdated;
        if (c.analysis)
        {
            // Asked for at the disc's even size, drawn 1:1.
            EXPECT_EQ(section().getGrooveImage().getWidth(), 500);
            EXPECT_EQ(section().getGrooveImage().getHeight(), 500);
        }
    }
    // No picture shown: a resize asks for none.
    const int renders = m_finished.count;
    m_view->setSize(500, 400);
    KV::Test::pumpMessageLoopFor(std::chrono::milliseconds(300));
    EXPECT_EQ(m_finished.count, renders);
    EXPECT_FALSE(section().isGrooveRendered());

    for (bool outdated : {true, false, true})
    {
        setFlags(outdated ? std::initializer_list<ProjectStateFlags>{ProjectStateFlags::GrooveNeedsUpdate}
                          : std::initializer_list<ProjectStateFlags>{ProjectStateFlags::AnalysisNeedsUpdate,
                                                                     ProjectStateFlags::HasAnalysisData});
        KvRecordSection::ProjectStateFlagsChangedMessage message;
        section().handleMessageProjectStateFlagsChanged(message);
        EXPECT_EQ(section().getGrooveWarning().isVisible(), outdated);
    }
}

// Another side selected: the label names it at once, so the picture of the
// side before is not shown any more; the new side's picture follows.
TEST_F(KvRecordSectionTest, ASideSwitchHidesTheOldPictureUntilTheNewOneIsRendered)
{
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(44100.0));
    KV::Test::setSideRecords(KV::Test::analysisRecords(3000));
    setFlags({ProjectStateFlags::HasAnalysisData});
    ASSERT_TRUE(enterDiscLayout());
    ASSERT_TRUE(section().isGrooveRendered());

    const int before = m_finished.count;
    section().StateEntry(StateId::DiscLayout, std::make_shared<KV::StateMachine::KvEventSwitchCurrentSide>(0));
    EXPECT_FALSE(section().isGrooveRendered());
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return m_finished.count > before && section().isGrooveRendered(); }));
}

// A shown picture is rendered again at the new size, and again for a new
// analysis parameter (with that parameter's colours).
TEST_F(KvRecordSectionTest, ResizeAndParameterChangeRenderAgain)
{
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(44100.0));
    KV::Test::setSideRecords(KV::Test::analysisRecords(3000));
    setFlags({ProjectStateFlags::HasAnalysisData});
    ASSERT_TRUE(enterDiscLayout());
    m_view->setSize(560, 480);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return section().getGrooveImage().getHeight() == 480; }));

    KV::UI::KvColourMap reference;
    const int before = m_finished.count;
    KV::Test::projectState().setAnalysisParameter(KV::Data::KvAnalysisParameter::Velocity);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return m_finished.count > before; }));
    const auto expected = reference.getVelocityColour(KV::Test::analysisRecord(0).max_velocity);
    ASSERT_FALSE(m_view->renderer.getVertices().empty());
    EXPECT_FLOAT_EQ(m_view->renderer.getVertices()[0].red, expected.r);
    EXPECT_FLOAT_EQ(m_view->renderer.getVertices()[0].green, expected.g);
    EXPECT_FLOAT_EQ(m_view->renderer.getVertices()[0].blue, expected.b);
}

// LayoutSettingsChanged changes the layout values only while there is no groove.
TEST_F(KvRecordSectionTest, LayoutSettingsChangeOnlyWithoutGroove)
{
    setLeadInStartDiameter(292.6);
    section().updateGrooveLayout();
    setLeadInStartDiameter(172.2);
    KvRecordSection::LayoutSettingsChangedMessage message(KV::Data::SettingsChangeOrigin::SettingsDialog);
    setFlags({ProjectStateFlags::HasGrooveData});
    section().handleMessageLayoutSettingsChanged(message);
    EXPECT_FLOAT_EQ(section().getLeadInStartDiameter(), 292.6f);
    setFlags({});
    section().handleMessageLayoutSettingsChanged(message);
    EXPECT_FLOAT_EQ(section().getLeadInStartDiameter(), 172.2f);
}

// Another thread holds the write lock: nothing changes and nothing waits
// (the lock guard of the fixture stays silent); the layout read logs its
// failed try, raises no failed check, and reads the layout again once the
// lock is free.
TEST_F(KvRecordSectionTest, BusyProjectDataChangesNothing)
{
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(44100.0));
    KV::Test::setSideRecords(KV::Test::analysisRecords(1000), 4400);
    setLeadInStartDiameter(292.6);
    section().updateGrooveLayout();
    section().update();
    m_view->renderer.loadData(KV::Data::KvAnalysisParameter::Width);
    const float disc = section().getDiscAngle();
    const float arm = section().getToneArmAngle();
    const auto vertices = m_view->renderer.getVertices().size();
    KV::Test::setSideRecords(KV::Test::analysisRecords(10), 0);
    setLeadInStartDiameter(172.2);

    KV::Test::KvLogCapture log;
    KV::Test::KvFailedCheckRecorder failed_checks;
    {
        KV::Test::KvProjectDataLockHolder holder(KV::ProjectHandling::AccessType::Write);
        ASSERT_TRUE(holder.isHeld());
        section().update();
        section().updateGrooveLayout();
        m_view->renderer.loadData(KV::Data::KvAnalysisParameter::Width);
        EXPECT_EQ(section().getDiscAngle(), disc);
        EXPECT_EQ(section().getToneArmAngle(), arm);
        EXPECT_FLOAT_EQ(section().getLeadInStartDiameter(), 292.6f);
        EXPECT_EQ(m_view->renderer.getVertices().size(), vertices);
    }
    EXPECT_EQ(log.count("Try Lock Failed"), 1);
    EXPECT_TRUE(failed_checks.expressions().empty());
    section().update();
    EXPECT_NE(section().getDiscAngle(), disc);
    setLeadInStartDiameter(172.2);
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return section().getLeadInStartDiameter() == 172.2f; }))
        << "the missed read is tried again";
}

// Without analysis data: the unrotated record, the arm parked, no groove.
TEST_F(KvRecordSectionTest, IdleRecordScreenshot)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    setFlags({});
    setLeadInStartDiameter(292.6);
    section().updateGrooveLayout();
    ASSERT_TRUE(enterDiscLayout());
    EXPECT_FALSE(section().isGrooveRendered());
    const auto origin = section().getScreenPosition();
    const auto& style = *InterfaceManager().getInterface<KV::UI::Style::KvIStyle>();
    const juce::Colour background = style.getColour(KV::UI::Style::ColourId{4});
    // Once the section is painted: its background and the record over the disc.
    const juce::Image shot = KV::Test::captureRootWindowWhen(
        [&](const juce::Image& screen)
        {
            return KV::Test::isNearColour(screen.getPixelAt(origin.x + 560, origin.y + 470), background) &&
                   !KV::Test::isNearColour(screen.getPixelAt(origin.x + 250, origin.y + 100), background, 2);
        });
    ASSERT_TRUE(shot.isValid());
    KV::Test::writeArtefact(shot, "record-idle.png");
    // Background beside the disc below the arm; the record covers the disc.
    KV_EXPECT_PIXEL(shot, origin.x + 560, origin.y + 470, background.getARGB());
    EXPECT_FALSE(KV::Test::isNearColour(shot.getPixelAt(origin.x + 250, origin.y + 100), background, 2));
    // The arm's shaft, 150 px below the pivot, is turned by pi/100 clockwise:
    // its brightest column lies 150 sin(pi/100) left of the pivot.
    const auto pivot = section().getToneArmPivot();
    const int y = origin.y + static_cast<int>(pivot.y + 150.0f);
    int brightest = 0;
    float brightness = -1.0f;
    for (int x = origin.x + static_cast<int>(pivot.x) - 20; x <= origin.x + static_cast<int>(pivot.x) + 20; ++x)
        if (shot.getPixelAt(x, y).getBrightness() > brightness)
        {
            brightness = shot.getPixelAt(x, y).getBrightness();
            brightest = x - origin.x;
        }
    EXPECT_NEAR(brightest, pivot.x - 150.0 * std::sin(pi / 100.0), 2.0);
    EXPECT_GT(brightness, 0.5f);
}

// Contrast of two colours after the web's accessibility guidelines (WCAG 2).
double wcagContrast(juce::Colour a, juce::Colour b)
{
    const auto luminance = [](juce::Colour c)
    {
        double rgb[3] = {c.getRed() / 255.0, c.getGreen() / 255.0, c.getBlue() / 255.0};
        for (double& v : rgb)
            v = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    return la > lb ? la / lb : lb / la;
}

// On the label of every record size each text stands out as the guidelines
// ask of normal text: a contrast of at least 4.5:1 with the label as drawn.
TEST_F(KvRecordSectionTest, LabelTextsStandOutOnTheLabelOfEveryRecordSize)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    setFlags({});
    ASSERT_TRUE(enterDiscLayout());
    const auto origin = section().getScreenPosition();
    const int size = section().getHeight() & ~1;
    // On the label, between the spindle hole and the rim, where no text runs.
    const int x = origin.x + size / 2 + size / 10;
    const int y = origin.y + size / 2;
    auto* style = InterfaceManager().getInterface<KV::UI::Style::KvIStyle>();
    for (const double diameter : {172.2, 200.0, 292.6})
    {
        SCOPED_TRACE(diameter);
        setLeadInStartDiameter(diameter);
        section().updateGrooveLayout();
        section().repaint();
        // Once the new record is painted: the point shows its picture's label
        // (a uniform area), not the previous record nor a paint half done.
        const auto* picture = dynamic_cast<const juce::DrawableImage*>(
            style->getDrawable(KV::UI::Style::DrawableId{KV::UI::KvRecordSection::recordDrawableId(static_cast<float>(diameter))})
                .get());
        ASSERT_NE(picture, nullptr);
        const juce::Image& image = picture->getImage();
        const juce::Colour painted = image.getPixelAt(image.getWidth() / 2 + image.getWidth() / 10, image.getHeight() / 2);
        const juce::Image shot = KV::Test::captureRootWindowWhen(
            [&](const juce::Image& screen) { return KV::Test::isNearColour(screen.getPixelAt(x, y), painted, 8); });
        ASSERT_TRUE(shot.isValid());
        KV::Test::writeArtefact(shot, "record-label-" + juce::String(static_cast<int>(diameter)) + ".png");
        const juce::Colour label = shot.getPixelAt(x, y);
        const auto& info = section().getSideInfoLabel();
        for (const juce::Label* text : {&info.getTitleLabel(), &info.getSideLabel(), &info.getUsageLabel(),
                                        &info.getArtistLabel(), &info.getNumberLabel()})
            EXPECT_GE(wcagContrast(text->findColour(juce::Label::textColourId), label), 4.5)
                << text->getText() << " on " << label.toDisplayString(false);
    }
}

// A side coloured by width with a marker at angle 0: on screen the marker
// lies turned clockwise by the disc angle; the label says SIDE A / 57% and
// the warning shows.
TEST_F(KvRecordSectionTest, GrooveRecordScreenshot)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(44100.0));
    const auto range = KV::Test::widthColourRange();
    const double low = range.low;
    const double high = range.high;
    KV::Test::editProject(
        [&](const KV::ProjectHandling::KvProjectDataAccess& access)
        {
            auto& side = access.getCurrentSide();
            side.getMetadataRef().m_used_capacity = 0.57;
            access.getProjectData().getMetadataRef().m_project_title = std::string("Night Drive");
        });
    const float normal = static_cast<float>(high);
    const float marked = static_cast<float>(low);
    // Records at angle 0 (the first 12 of every revolution) are marked.
    const int audio_start = 9922;
    KV::Test::setSideRecords(KV::Test::spiralRecords([&](float, int i) { return i % 1800 < 12 ? marked : normal; }),
                             audio_start);
    // Out of date: later ProjectStateFlagsChanged messages keep the warning too.
    setFlags({ProjectStateFlags::HasAnalysisData, ProjectStateFlags::AnalysisNeedsUpdate,
              ProjectStateFlags::GrooveNeedsUpdate});
    ASSERT_TRUE(enterDiscLayout());
    section().update();
    KV::Messaging::KvMessageHandler::postMessageAsync(new KV::UI::KvSideInfoLabel::ProjectMetadataChangedMessage());
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [this] { return section().getSideInfoLabel().getUsageLabel().getText() == "57%"; }));
    EXPECT_EQ(section().getSideInfoLabel().getSideLabel().getText(), "SIDE A");
    EXPECT_TRUE(section().getGrooveWarning().isVisible());

    KV::UI::KvColourMap reference;
    const auto mark_colour = reference.getWidthColour(marked);
    const auto normal_colour = reference.getWidthColour(normal);
    const juce::Colour mark = juce::Colour::fromFloatRGBA(mark_colour.r, mark_colour.g, mark_colour.b, 1.0f);
    const juce::Colour plain = juce::Colour::fromFloatRGBA(normal_colour.r, normal_colour.g, normal_colour.b, 1.0f);
    const double angle = expectedDiscAngle(playhead() + audio_start, 79380.0);
    EXPECT_NEAR(section().getDiscAngle(), angle, 2e-4);
    const auto origin = section().getScreenPosition().toDouble();
    const double centre = 250.0;
    const double scale = 500.0 / 330.0;
    // Once the rendered groove is on screen: the marker turned with the disc.
    const juce::Image shot = KV::Test::captureRootWindowWhen(
        [&](const juce::Image& screen)
        {
            const double a = angle - 1.2 * pi / 180.0;
            const int x = static_cast<int>(origin.x + centre + 110.0 * scale * std::cos(a));
            const int y = static_cast<int>(origin.y + centre + 110.0 * scale * std::sin(a));
            return KV::Test::isNearColour(screen.getPixelAt(x, y), mark, 12);
        });
    ASSERT_TRUE(shot.isValid());
    KV::Test::writeArtefact(shot, "record-groove.png");
    for (double radius : {80.0, 110.0, 135.0})
    {
        // Half a marker width (1.2 degrees) from angle 0: counter-clockwise on
        // the picture, so before the disc angle clockwise on screen.
        const double a = angle - 1.2 * pi / 180.0;
        const int x = static_cast<int>(origin.x + centre + radius * scale * std::cos(a));
        const int y = static_cast<int>(origin.y + centre + radius * scale * std::sin(a));
        EXPECT_TRUE(KV::Test::isNearColour(shot.getPixelAt(x, y), mark, 12))
            << "marker at " << radius << " mm: " << shot.getPixelAt(x, y).toDisplayString(true);
        // Where angle 0 would be without the turn: the plain colour.
        const int x0 = static_cast<int>(origin.x + centre + radius * scale);
        const int y0 = static_cast<int>(origin.y + centre);
        EXPECT_TRUE(KV::Test::isNearColour(shot.getPixelAt(x0, y0), plain, 12))
            << "unturned at " << radius << " mm: " << shot.getPixelAt(x0, y0).toDisplayString(true);
        // Opposite the marker (picture angle pi): the plain groove, no seam.
        for (int dx = -2; dx <= 2; ++dx)
        {
            const double b = angle + pi;
            const int xs = static_cast<int>(origin.x + centre + radius * scale * std::cos(b)) + dx;
            const int ys = static_cast<int>(origin.y + centre + radius * scale * std::sin(b));
            EXPECT_TRUE(KV::Test::isNearColour(shot.getPixelAt(xs, ys), plain, 12))
                << "opposite at " << radius << " mm, " << dx << ": " << shot.getPixelAt(xs, ys).toDisplayString(true);
        }
    }
}

// With no project rate the record length is 0 samples: the arm stays where
// it is instead of dividing by zero.
class KvRecordSectionRateUnsetTest : public KvRecordSectionTest
{
};

TEST_F(KvRecordSectionRateUnsetTest, ArmStaysWhenTheRateIsUnset)
{
    // A process of its own: once set, the project rate cannot be unset.
    KV_TEST_ON_PRIVATE_DISPLAY();
    ASSERT_EQ(KV::Audio::KvSampleRateHandler::getSampleRate(), -1.0) << "this process set a rate already";
    KV::Test::setSideRecords(KV::Test::analysisRecords(100), 1000);
    section().updateGrooveLayout();
    section().update();
    EXPECT_EQ(section().getToneArmAngle(), KvRecordSection::parked_arm_angle);
    EXPECT_TRUE(std::isfinite(section().getDiscAngle()));
    EXPECT_NEAR(section().getRadiansPerSample(), 2.0 * pi / 79380.0, 1e-9);
}
} // namespace
