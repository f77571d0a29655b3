/*
 * Checks the effects dialog's frequency response graph from its number tables up to its painted
 * pixels. Plain tests compare the frequency grid and the dB conversion with fixed values. The
 * response tests configure a fresh effects container, build the dialog on it and compare the dB
 * values held by its graph with the level of sines sent through the effects' own audio processors.
 * The remaining tests build a graph directly, passing the rate to its constructor, and look at
 * labels, path and clipping. The project sample rate is shared state, so a test that opens the
 * dialog has to set it first.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Windows/EffectsDialog/KvEffectResponse.h"
#include "UserInterface/Windows/EffectsDialog/KvEffectsDialog.h"
#include "UserInterface/Windows/EffectsDialog/KvFilterGraph.h"
#include "Source/UserInterface/Windows/EffectsDialog/KvEffectsTestSupport.h"

namespace
{
using KV::Data::KvEffectId;
using KV::UI::KvEffectResponse;
using KV::UI::KvFilterGraph;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using KvFilterGraphTest = KV::Test::KvUITest;

TEST(KvEffectResponseGrid, PointsPerRateWithTheirEnds)
{
    struct Case
    {
        // The last grid point is half of this rate, compared exactly; before_last is the highest
        // regular multiple below or at it.
        double rate;
        int points;
        double before_last;
    };
    // For 44100 the count is three full decades of 451 points (1353), then 10000 to 22000 in steps
    // of 200 (61 points), then 22050 itself: 1415. The other rates differ only in how far the
    // steps of 200 reach, for example up to 44000 at 88200, which makes 171 points and 1525 in
    // all.
    const Case cases[] = {{44100, 1415, 22000.0}, {48000, 1424, 23800.0}, {88200, 1525, 44000.0},
                          {96000, 1545, 48000.0}, {192000, 1785, 96000.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        const auto grid = KvEffectResponse::buildFrequencyGrid(c.rate);
        ASSERT_EQ(grid.size(), c.points);
        EXPECT_EQ(grid[0], 10.0);
        EXPECT_NEAR(grid[1], 10.2, 1e-9);
        EXPECT_NEAR(grid[2], 10.4, 1e-9);
        EXPECT_EQ(grid.getLast(), 0.5 * c.rate);
        EXPECT_NEAR(grid[grid.size() - 2], c.before_last, 1e-6);
        // Neighbours may be equal, so the order is not strict: at 96000 the last multiple and half
        // the rate both come to 48000.
        for (int i = 1; i < grid.size(); ++i)
            ASSERT_LE(grid[i - 1], grid[i]) << i;
    }
    // A full decade: 10^i, 450 multiples, the last a hair below 10^(i+1).
    const auto grid = KvEffectResponse::buildFrequencyGrid(44100);
    // Index 451 is the first point of the second decade and must be exactly 100, because the curve
    // test below picks out its painted columns by comparing frequencies with ==. Index 450 is the
    // rounded end of the decade before, so both stay in the grid as separate points.
    EXPECT_EQ(grid[451], 100.0);
    EXPECT_LT(grid[450], 100.0);
    EXPECT_NEAR(grid[450], 100.0, 1e-9);
    // Without a project rate nothing is computed.
    EXPECT_TRUE(KvEffectResponse::buildFrequencyGrid(-1.0).isEmpty());
}

TEST(KvEffectResponseDecibels, FloorAndNonFiniteGains)
{
    // The conversion works in place, so m holds gains before the call and dB values after it. The
    // gain 1e-6 would be -120 dB and is raised to the floor of -100. Zero, a negative gain, NaN
    // and infinity have no finite logarithm and land on the same floor; infinity therefore goes to
    // the bottom, not to the top.
    juce::Array<double> m{1.0, 10.0, 0.5, 1e-6, 0.0, -1.0, std::nan(""), HUGE_VAL};
    KvEffectResponse::toDecibels(m);
    const double expected[] = {0.0, 20.0, 20.0 * std::log10(0.5), -100.0, -100.0, -100.0, -100.0, -100.0};
    for (int i = 0; i < m.size(); ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-12) << i;
}

TEST_F(KvFilterGraphTest, FrequencyAndLevelGrids)
{
    // The last label carries the unit instead of a number. It starts with a non-breaking space and
    // padding, so it has to be compared as a whole string.
    const juce::String nbsp_hz = juce::String::fromUTF8("\xC2\xA0    Hz");
    {
        KvFilterGraph graph(44100);
        const auto& grid = graph.getFrequencyGrid();
        // Nine lines for each of the three decades from 10 Hz make 27; 10000, 20000 and the
        // closing 22050 make 30.
        ASSERT_EQ(grid.size(), 30);
        juce::Array<float> expected;
        for (float decade : {10.0f, 100.0f, 1000.0f})
            for (int j = 1; j <= 9; ++j)
                expected.add(decade * static_cast<float>(j));
        expected.add(10000.0f);
        expected.add(20000.0f);
        expected.add(22050.0f);
        EXPECT_EQ(grid, expected);
        // Lines without a label have an empty string at the same index, so labels and grid can be
        // read in parallel. Only the multiples 1, 2 and 5 of a decade are named.
        juce::StringArray labelled;
        for (int i = 0; i < grid.size(); ++i)
            if (graph.getFrequencyLabels()[i].isNotEmpty())
                labelled.add(graph.getFrequencyLabels()[i]);
        EXPECT_EQ(labelled.joinIntoString(","), "10,20,50,100,200,500,1k,2k,5k,10k,20k," + nbsp_hz);
    }
    {
        KvFilterGraph graph(48000);
        EXPECT_EQ(graph.getFrequencyGrid().getLast(), 24000.0f);
        EXPECT_EQ(graph.getFrequencyGrid()[graph.getFrequencyGrid().size() - 2], 20000.0f);
    }
    {
        KvFilterGraph graph(96000);
        const auto& grid = graph.getFrequencyGrid();
        // The 27 lines below 10 kHz, four from 10000 to 40000 and the closing 48000.
        EXPECT_EQ(grid.size(), 32);
        EXPECT_EQ(grid[grid.size() - 2], 40000.0f);
        EXPECT_EQ(grid.getLast(), 48000.0f);
    }
    {
        KvFilterGraph graph(192000);
        const auto& grid = graph.getFrequencyGrid();
        // Here the fourth decade is complete: 36 lines up to 90000, then 96000.
        EXPECT_EQ(grid.size(), 37);
        EXPECT_EQ(grid[grid.size() - 2], 90000.0f);
        EXPECT_EQ(graph.getFrequencyLabels()[grid.indexOf(50000.0f)], "50k");
        EXPECT_EQ(graph.getFrequencyLabels()[grid.indexOf(60000.0f)], "");
        EXPECT_EQ(graph.getFrequencyLabels().strings.getLast(), nbsp_hz);
    }
    KvFilterGraph graph(44100);
    const juce::String dash = juce::String::fromUTF8("\xE2\x80\x93");
    // Every second entry is empty, so 17 entries name nine levels 6 dB apart. Negative levels are
    // written with an en dash, not a hyphen, and only the right-hand side adds the unit at 0.
    EXPECT_EQ(graph.getLevelLabelsLeft().joinIntoString("|"),
              dash + "24||" + dash + "18||" + dash + "12||" + dash + "6||0||+6||+12||+18||+24");
    EXPECT_EQ(graph.getLevelLabelsRight().joinIntoString("|"),
              dash + "24||" + dash + "18||" + dash + "12||" + dash + "6||0 dB||+6||+12||+18||+24");
}

// One setting of the dialog's effects: what is switched on and how.
struct ResponseCase
{
    const char* name;
    // Run on a new container before the dialog is built from it, so the dialog's first response
    // already has to reflect these settings.
    std::function<void(KV::Data::KvAudioEffectsContainer&)> set_up;
};

// A fatal assertion leaves only the function it stands in. If the set is refused, this helper
// returns and the test is marked as failed, but the caller carries on with the old value. The same
// holds for the three helpers that follow.
void setHz(KV::Data::KvEffectFrequency& item, double hz)
{
    ASSERT_TRUE(item.set(units::frequency::hertz_t(hz), ChangeOptions::None, ChangeSource::Setter));
}
void setDb(KV::Data::KvEffectGain& item, double db)
{
    ASSERT_TRUE(item.set(units::KV::level::pseudo_dB_t(db), ChangeOptions::None, ChangeSource::Setter));
}
void setSlope(KV::Data::KvEffectSlope& item, double db)
{
    ASSERT_TRUE(item.set(units::KV::level::pseudo_dB_t(db), ChangeOptions::None, ChangeSource::Setter));
}
void enable(KV::Data::KvAudioEffectBase& effect)
{
    ASSERT_TRUE(effect.EffectEnabled.set(true, ChangeOptions::None, ChangeSource::Setter));
}

// The id and the type T are not deduced from each other; callers have to name a matching pair. The
// call needs no "template" keyword because the container's type does not depend on the template
// parameters.
template <KvEffectId id, class T>
std::shared_ptr<T> effectOf(const KV::Data::KvAudioEffectsContainer& container)
{
    return container.getEffect<id, T>();
}

// A pass filter (frequency and slope) or a shelf (frequency and gain) on.
template <KvEffectId id, class T>
auto passFilter(double hz, double slope)
{
    // Captures by value, since the returned function runs long after hz and slope have gone out of
    // scope.
    return [=](KV::Data::KvAudioEffectsContainer& c)
    {
        auto e = effectOf<id, T>(c);
        enable(*e);
        setHz(e->Frequency, hz);
        setSlope(e->FilterSlope, slope);
    };
}
template <KvEffectId id, class T>
auto shelf(double hz, double db)
{
    return [=](KV::Data::KvAudioEffectsContainer& c)
    {
        auto e = effectOf<id, T>(c);
        enable(*e);
        setHz(e->Frequency, hz);
        setDb(e->AudioGain, db);
    };
}
// Each of these is a pointer to one instance of the templates above, which fixes the pairing of id
// and type in one place. Calling highPass(100, 12) changes nothing yet; it returns the function
// that applies the setting to a container.
const auto highPass = passFilter<KvEffectId::HighPass, KV::Data::KvAudioEffectHighPass>;
const auto lowPass = passFilter<KvEffectId::LowPass, KV::Data::KvAudioEffectLowPass>;
const auto lowShelf = shelf<KvEffectId::LowShelf, KV::Data::KvAudioEffectLowShelf>;
const auto highShelf = shelf<KvEffectId::HighShelf, KV::Data::KvAudioEffectHighShelf>;

// The enabled filters of the main curve, for the reference measurement.
std::vector<const KV::Data::KvAudioEffectBase*> enabledFilters(const KV::Data::KvAudioEffectsContainer& c)
{
    // The pointers are not owning, so the container has to outlive the result. The elliptic filter
    // is left out because it belongs to the second curve. The order of the list does not matter
    // for the level, as the gains of linear filters in series multiply.
    std::vector<const KV::Data::KvAudioEffectBase*> result;
    for (auto id : {KvEffectId::LowPass, KvEffectId::HighPass, KvEffectId::LowShelf, KvEffectId::HighShelf})
        if (c.getEffectBase(id)->EffectEnabled.get())
            result.push_back(c.getEffectBase(id).get());
    return result;
}

// Grid points spread over the decades, and the ones nearest 100 Hz, 1 kHz, 10 kHz.
std::vector<int> probeIndices(const juce::Array<double>& grid)
{
    std::vector<int> indices;
    // With 451 points to a decade, a stride of 97 gives four or five probes in each. An index may
    // turn up twice, which only repeats a check.
    for (int i = 0; i < grid.size(); i += 97)
        indices.push_back(i);
    for (double f : {20.0, 100.0, 1000.0, 10000.0})
        indices.push_back(KV::Test::nearestIndex(grid, f));
    return indices;
}

// The dB values the dialog hands to the graph agree with the gain of steady
// sines through the same filters, and the curve is painted at that level.
TEST_F(KvFilterGraphTest, TheDrawnCurveIsTheFiltersMeasuredResponse)
{
    const ResponseCase cases[] = {
        {"high pass 100 Hz 12 dB/oct", highPass(100, 12)},
        {"high pass 100 Hz 24 dB/oct", highPass(100, 24)},
        {"high pass 100 Hz 48 dB/oct", highPass(100, 48)},
        {"low pass 1 kHz 12 dB/oct", lowPass(1000, 12)},
        {"low shelf +12 dB", lowShelf(200, 12)},
        {"low shelf -12 dB", lowShelf(200, -12)},
        {"high shelf +12 dB", highShelf(5000, 12)},
        {"high shelf -12 dB", highShelf(5000, -12)},
        {"all four",
         [](KV::Data::KvAudioEffectsContainer& c)
         {
             highPass(100, 24)(c);
             lowPass(10000, 24)(c);
             lowShelf(300, -6)(c);
             highShelf(3000, 6)(c);
         }},
    };
    KV::Test::KvStyleProbe style;
    // The second rate moves the upper end of the grid from 22050 to 48000 Hz.
    for (const double rate : {44100.0, 96000.0})
    {
        // Has to come before the dialog is built: the dialog is given no rate, yet its grid is
        // expected to match this one.
        ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(rate));
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(c.name) + " at " + juce::String(rate));
            // A new container for each case keeps the filters of the previous case from staying
            // switched on.
            auto container = std::make_shared<KV::Data::KvAudioEffectsContainer>();
            c.set_up(*container);
            KV::UI::KvEffectsDialog dialog("Side A", container);
            auto& graph = dialog.filterGraph();
            const auto& f = graph.getFilterFrequencies();
            const auto& db = graph.getFilterMagnitudes();
            ASSERT_EQ(f.size(), KvEffectResponse::buildFrequencyGrid(rate).size());
            ASSERT_EQ(db.size(), f.size());
            EXPECT_TRUE(graph.getEllipticMagnitudes().isEmpty());
            const auto filters = enabledFilters(*container);

            // At scale 1 with the graph's own bounds, image pixels and component coordinates
            // coincide, so curveX and curveY can index the image directly.
            const auto image = graph.createComponentSnapshot(graph.getLocalBounds(), true, 1.0f);
            for (int i : probeIndices(f))
            {
                ASSERT_GE(i, 0);
                const double reference = KV::Test::measuredGainDb(filters, rate, f[i]);
                // Deep in a stop band the two cannot agree. A 48 dB/oct high pass at 100 Hz is
                // roughly 160 dB down at 10 Hz, while the graph's values stop at -100 dB.
                if (reference < -60.0)
                    continue;
                EXPECT_NEAR(db[i], reference, 0.05) << f[i] << " Hz";
                // The curve colour in this column, at the measured level's row,
                // where that row lies in the plot (the path is cut at its edges).
                if ((f[i] != 100.0 && f[i] != 1000.0 && f[i] != 10000.0) || std::abs(reference) > 24.0)
                    continue;
                // The row comes from the measured level and not from db[i], so the painting is
                // checked against the audio path itself. The 1 kHz low pass at 10 kHz is about 40
                // dB down: its value is compared above, but it lies outside the plot and never
                // gets here.
                const int x = graph.curveX(f[i]);
                const int y = graph.curveY(reference);
                EXPECT_TRUE(KV::Test::curveAt(image, x, y, style.colour(31), style)) << "no curve at (" << x << ", " << y << ") for " << f[i] << " Hz: "
                                   << image.getPixelAt(x, y).toDisplayString(true);
            }
        }
    }
}

// The elliptic filter acts on the side signal (right = -left) and only on the
// second curve, shown while it and its Show Curve switch are on.
TEST_F(KvFilterGraphTest, TheEllipticCurveIsTheSideSignalsMeasuredResponse)
{
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(44100));
    struct Case
    {
        bool enabled;
        bool show;
        bool curve;
    };
    // The curve is expected only when both switches are on; either one alone leaves the array
    // empty.
    for (const auto& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}})
    {
        SCOPED_TRACE(juce::String(int(c.enabled)) + juce::String(int(c.show)));
        auto container = std::make_shared<KV::Data::KvAudioEffectsContainer>();
        auto elliptic = effectOf<KvEffectId::Elliptic, KV::Data::KvAudioEffectElliptic>(*container);
        setHz(elliptic->Frequency, 150);
        elliptic->EffectEnabled.set(c.enabled, ChangeOptions::None, ChangeSource::Setter);
        elliptic->EffectShowCurve.set(c.show, ChangeOptions::None, ChangeSource::Setter);
        KV::UI::KvEffectsDialog dialog("Track: 1", container);
        auto& graph = dialog.filterGraph();
        // No other filter is enabled, so the main curve is a gain of exactly 1, or 0 dB, whatever
        // the elliptic filter does.
        for (double m : graph.getFilterMagnitudes())
            ASSERT_EQ(m, 0.0); // never in the main curve
        if (!c.curve)
        {
            EXPECT_TRUE(graph.getEllipticMagnitudes().isEmpty());
            continue;
        }
        const auto& f = graph.getFilterFrequencies();
        const auto& db = graph.getEllipticMagnitudes();
        ASSERT_EQ(db.size(), f.size());
        for (int i : probeIndices(f))
        {
            // The last argument selects the side signal for both the input and the measurement.
            const double reference = KV::Test::measuredGainDb({elliptic.get()}, 44100, f[i], true);
            if (reference >= -60.0)
            {
                EXPECT_NEAR(db[i], reference, 0.05) << f[i] << " Hz";
            }
        }
    }
}

// The frequency labels under the plot never overlap and stay inside the
// graph: each number centred on its line, the unit right of the last line and
// after the number before it ("20k" lies close to half of 44.1 kHz). Their
// text is painted where they are said to be.
TEST_F(KvFilterGraphTest, FrequencyLabelsNeitherOverlapNorLeaveTheGraph)
{
    KV::Test::KvStyleProbe style;
    const juce::Font& font = style.font(17);
    for (const double rate : {44100.0, 48000.0, 96000.0, 192000.0})
        for (const int width : {300, 420, 700})
        {
            SCOPED_TRACE(juce::String(rate) + " Hz, " + juce::String(width) + " px");
            KvFilterGraph graph(rate);
            // Label positions follow from the width, so the bounds must be set before they are
            // queried.
            graph.setBounds(0, 0, width, 200);
            const auto& grid = graph.getFrequencyGrid();
            // Bounds of the last label that had text; empty until the first one, which has no
            // neighbour to its left.
            juce::Rectangle<float> previous;
            for (int i = 0; i < grid.size(); ++i)
            {
                const auto bounds = graph.getFrequencyLabelBounds(i);
                if (graph.getFrequencyLabels()[i].isEmpty())
                {
                    EXPECT_TRUE(bounds.isEmpty()) << i;
                    continue;
                }
                const bool unit = i == grid.size() - 1;
                const float line = static_cast<float>(graph.curveX(grid[i]));
                if (unit)
                {
                    // The box is as wide as "Hz" alone, although the label string also holds the
                    // padding in front of it.
                    EXPECT_EQ(bounds.getWidth(), font.getStringWidthFloat("Hz"));
                    EXPECT_GT(bounds.getX(), line);
                }
                else
                {
                    EXPECT_EQ(bounds.getWidth(), font.getStringWidthFloat(graph.getFrequencyLabels()[i]));
                    EXPECT_NEAR(bounds.getCentreX(), line, 1.0f) << graph.getFrequencyLabels()[i];
                }
                EXPECT_GE(bounds.getX(), 0.0f);
                EXPECT_LE(bounds.getRight(), static_cast<float>(width));
                if (!previous.isEmpty())
                {
                    EXPECT_GT(bounds.getX(), previous.getRight()) << graph.getFrequencyLabels()[i];
                }
                previous = bounds;
            }
            // The unit's text is painted: light pixels in its box.
            const auto image = graph.createComponentSnapshot(graph.getLocalBounds(), true, 1.0f);
            // The last grid line always has a label, so after the loop previous holds the unit's
            // box.
            const auto unit = previous.toNearestInt();
            bool inked = false;
            for (int y = unit.getY(); y < unit.getBottom() && !inked; ++y)
                for (int x = unit.getX(); x < unit.getRight() && !inked; ++x)
                    inked = image.getPixelAt(x, y).getBrightness() > 0.4f;
            EXPECT_TRUE(inked);
        }
}

// Flat at 0 dB: the curve runs on the two-pixel 0 dB line; -100 dB leaves the
// plot at its bottom edge; a long response keeps one vertex per column.
TEST_F(KvFilterGraphTest, CurvePathAndClipping)
{
    KV::Test::KvStyleProbe style;
    KvFilterGraph graph(44100);
    graph.setBounds(0, 0, 400, 200);
    const auto grid = KvEffectResponse::buildFrequencyGrid(44100);
    juce::Array<double> flat;
    flat.insertMultiple(0, 0.0, grid.size());
    graph.setFilterResponse(grid, flat);
    const auto path = graph.makeCurvePath(grid, flat);
    // Counts path elements, the starting point included. The grid has 1415 points for fewer than
    // 400 columns, so the path must have been thinned; the slack of 30 allows for columns without
    // a vertex.
    int vertices = 0;
    for (juce::Path::Iterator it(path); it.next();)
        ++vertices;
    const auto plot = graph.getPlotArea();
    EXPECT_LE(vertices, static_cast<int>(plot.getWidth()));
    EXPECT_GT(vertices, static_cast<int>(plot.getWidth()) - 30);

    auto image = graph.createComponentSnapshot(graph.getLocalBounds(), true, 1.0f);
    const int zero_row = graph.curveY(0.0);
    // One column to the right of the 1 kHz grid line, so that the vertical line does not cover the
    // pixel being judged.
    EXPECT_TRUE(KV::Test::curveAt(image, graph.curveX(1000.0) + 1, zero_row, style.colour(31), style));

    juce::Array<double> silent;
    silent.insertMultiple(0, -100.0, grid.size());
    graph.setFilterResponse(grid, silent);
    // Empty arrays leave the second curve out, so the snapshot can contain only the main one.
    graph.setEllipticResponse({}, {});
    // A snapshot is a still picture, so it has to be taken again after the response has changed.
    image = graph.createComponentSnapshot(graph.getLocalBounds(), true, 1.0f);
    // Nothing of the curve inside the plot nor below it, where the labels are.
    for (int y = 0; y < graph.getHeight(); ++y)
        ASSERT_FALSE(KV::Test::looksLikeCurve(image.getPixelAt(graph.curveX(1000.0) + 1, y), style.colour(31), style))
            << y;

    // A graph without a rate has one grid point and draws no curve.
    KvFilterGraph unset(-1.0);
    unset.setBounds(0, 0, 400, 200);
    // The response handed over is complete, so an empty path can only come from the missing rate.
    // Painting must still work in that state.
    unset.setFilterResponse(grid, flat);
    EXPECT_TRUE(unset.makeCurvePath(grid, flat).isEmpty());
    EXPECT_TRUE(unset.createComponentSnapshot(unset.getLocalBounds()).isValid());
}
} // namespace
