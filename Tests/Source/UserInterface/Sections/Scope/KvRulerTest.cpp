#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Support/KvTestSupport.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Sections/Scope/KvRuler.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"

namespace
{
using KV::UI::KvRuler;

const juce::Colour ruler_tick_colour(0xFFBFBFBF);

// The picture the ruler lies on, passing its scale on every layout.
class KvRulerParent : public juce::Component
{
public:
    KvRulerParent()
    {
        addAndMakeVisible(ruler);
        setSize(600, 400);
    }
    void resized() override { ruler.setPixelsPerMillimetre(pixels_per_mm); }
    float pixels_per_mm = 300.0f;
    KvRuler ruler;
};

juce::Image paintRuler(KvRuler& ruler)
{
    juce::Image image(juce::Image::ARGB, ruler.getWidth(), ruler.getHeight(), true);
    juce::Graphics g(image);
    ruler.paintEntireComponent(g, false);
    return image;
}

class KvRulerTest : public KV::Test::KvUITest
{
protected:
    void SetUp() override
    {
        m_parent = std::make_unique<KvRulerParent>();
        m_window = std::make_unique<KV::Test::KvTestWindow>(*m_parent, 600, 400);
    }
    void TearDown() override
    {
        m_window.reset();
        m_parent.reset();
    }
    KvRuler& ruler() { return m_parent->ruler; }
    std::unique_ptr<KvRulerParent> m_parent;
    std::unique_ptr<KV::Test::KvTestWindow> m_window;
};

// The picture's scale follows the zoom (300 px/mm at 200), so the length in
// pixels is the same for every zoom: 100 + 300 (metric) or + 304.8 (mil).
// Major ticks stand evenly from x 50 to the last, with the minor and fine
// ticks between them.
TEST_F(KvRulerTest, LengthAndTicksPerUnitsAndZoom)
{
    const struct
    {
        bool metric;
        int zoom;
        int width;
        int majors;
        int minor_parts; // per major interval
    } cases[] = {{true, 200, 400, 11, 2}, {true, 100, 400, 11, 2}, {false, 200, 404, 9, 5},
                 {false, 100, 404, 9, 2}, {false, 50, 404, 9, 5}};
    for (const auto& c : cases)
    {
        const auto what = juce::String(c.metric ? "metric " : "imperial ") + juce::String(c.zoom);
        ruler().setDisplayUnitsMetric(c.metric);
        ruler().setZoomFactor(c.zoom);
        ruler().setPixelsPerMillimetre(300.0f * static_cast<float>(c.zoom) / 200.0f);
        ASSERT_EQ(ruler().getWidth(), c.width) << what;
        ASSERT_EQ(ruler().getHeight(), 35) << what;
        const auto image = paintRuler(ruler());
        const int interval = (c.width - 100) / (c.majors - 1);
        for (int i = 0; i < c.majors; ++i)
        {
            const int x = 50 + interval * i;
            // Majors alone reach up to row 25.
            EXPECT_TRUE(KV::Test::isNearColour(image.getPixelAt(x, 25), ruler_tick_colour))
                << what << " x " << x << " " << image.getPixelAt(x, 25).toDisplayString(true) << " "
                << image.getPixelAt(x, 30).toDisplayString(true);
            if (i + 1 < c.majors)
            {
                // The first minor tick on quarter pixels, as the scale places it.
                const float at = std::floor(4.0f * (static_cast<float>(x) + static_cast<float>(interval)
                                                                              / static_cast<float>(c.minor_parts)))
                                 / 4.0f;
                const int minor = static_cast<int>(at);
                EXPECT_FALSE(KV::Test::isNearColour(image.getPixelAt(minor, 25), ruler_tick_colour)) << what;
                // A tick between pixels lights the pixel it starts in partly.
                if (at == std::floor(at))
                    EXPECT_TRUE(KV::Test::isNearColour(image.getPixelAt(minor, 28), ruler_tick_colour))
                        << what << " minor x " << minor;
                else
                    EXPECT_GT(image.getPixelAt(minor, 28).getBrightness(), 0.2f) << what << " minor x " << minor;
                EXPECT_FALSE(KV::Test::isNearColour(image.getPixelAt(x + 2, 34), ruler_tick_colour)) << what;
            }
        }
    }
    ruler().setDisplayUnitsMetric(true);
    ruler().setZoomFactor(200);
    ruler().setPixelsPerMillimetre(300.0f);
    // Metric 200: fine ticks every 10 µm (3 px), from row 29.
    const auto image = paintRuler(ruler());
    EXPECT_TRUE(KV::Test::isNearColour(image.getPixelAt(53, 30), ruler_tick_colour));
    EXPECT_FALSE(KV::Test::isNearColour(image.getPixelAt(53, 28), ruler_tick_colour));
}

// Home: horizontally centred, 10 px above the middle; dragged up it stops at
// the top edge, sideways half of it may leave; a window resize keeps its
// place as fractions of the picture.
TEST_F(KvRulerTest, HomeDragLimitsAndResize)
{
    ASSERT_EQ(ruler().getBounds(), juce::Rectangle<int>(100, (400 - 35) / 2 - 10 - 17, 400, 35));
    ASSERT_EQ(ruler().getBounds().getCentre(), juce::Point<int>(300, (400 - 35) / 2 - 10));

    KV::Test::dragMouse(ruler(), {{200, 17}, {200, 0}, {200, -300}});
    EXPECT_EQ(ruler().getY(), 0);
    EXPECT_EQ(ruler().getX(), 100);

    KV::Test::dragMouse(ruler(), {{200, 17}, {100, 17}, {-600, 17}});
    EXPECT_EQ(ruler().getX(), -200);
    EXPECT_EQ(ruler().getY(), 0);

    KV::Test::dragMouse(ruler(), {{300, 17}, {400, 67}, {500, 117}});
    const float rx = (static_cast<float>(ruler().getX()) + 200.0f) / 600.0f;
    const float ry = (static_cast<float>(ruler().getY()) + 17.5f) / 400.0f;
    m_parent->setSize(800, 500);
    EXPECT_EQ(ruler().getBounds().getCentre(),
              juce::Point<int>(static_cast<int>(800.0f * rx), static_cast<int>(500.0f * ry)));

    ruler().center();
    EXPECT_EQ(ruler().getBounds().getCentre(), juce::Point<int>(400, (500 - 35) / 2 - 10));
}

// With the picture at no size the fraction cannot be taken: the ruler keeps
// the last one and comes back to it.
TEST_F(KvRulerTest, ZeroSizedPictureKeepsTheRelativeCentre)
{
    const auto before = ruler().getRelativeCentre();
    m_parent->setSize(0, 0);
    ruler().center();
    EXPECT_EQ(ruler().getRelativeCentre(), before);
    m_parent->setSize(600, 400);
    EXPECT_EQ(ruler().getBounds().getCentre(), juce::Point<int>(300, (400 - 35) / 2 - 10));
}
} // namespace
