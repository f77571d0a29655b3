/*
 * Checks what is handed to xdg-open for addresses and files without starting it. The fixture
 * installs a launcher that stores each argument list and reports success, and the tests read that
 * list.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <vector>

#include "Support/KvLogCapture.h"
#include "UserInterface/Common/KvDesktopOpener.h"

namespace
{
using KV::UI::KvDesktopOpener;

// Records what the opener would start instead of starting it.
class KvDesktopOpenerTest : public ::testing::Test
{
protected:
    KvDesktopOpenerTest()
    {
        KvDesktopOpener::setLauncher([this](const juce::StringArray& arguments) {
            m_launched.push_back(arguments);
            return true;
        });
    }
    // The recording launcher captures this, so it must be taken out before the fixture goes.
    ~KvDesktopOpenerTest() override { KvDesktopOpener::setLauncher({}); }

    std::vector<juce::StringArray> m_launched;
};

TEST_F(KvDesktopOpenerTest, AnAddressIsOneArgumentOfTheDesktopOpenerWhateverItHolds)
{
    // Spaces, quotes and shell characters must arrive unchanged in a single argument.
    const juce::String url = "https://example.org/a page/?q=\"x\";rm -rf ~ 'y'&z=$(id)";
    ASSERT_TRUE(KvDesktopOpener::openUrl(url));
    ASSERT_EQ(m_launched.size(), 1u);
    EXPECT_EQ(m_launched[0], juce::StringArray(juce::String("xdg-open"), url));

    const juce::File file("/tmp/a folder/it's; here.html");
    ASSERT_TRUE(KvDesktopOpener::openFile(file));
    ASSERT_EQ(m_launched.size(), 2u);
    EXPECT_EQ(m_launched[1], juce::StringArray(juce::String("xdg-open"), juce::String("/tmp/a folder/it's; here.html")));

    EXPECT_TRUE(KvDesktopOpener::openUrl("file:///tmp/help.html"));
    // The scheme is matched whatever its case.
    EXPECT_TRUE(KvDesktopOpener::openUrl("HTTP://example.org"));
}

TEST_F(KvDesktopOpenerTest, OtherSchemesAreRefusedAndLogged)
{
    KV::Test::KvLogCapture log;
    for (const char* url : {"javascript:alert(1)", "ftp://example.org", "--help", "example.org", "",
                            "smb://host/share", "-https://x"})
    {
        EXPECT_FALSE(KvDesktopOpener::openUrl(url)) << url;
    }
    // A refusal must come before the launcher is called; the seven addresses give seven log lines.
    EXPECT_TRUE(m_launched.empty());
    EXPECT_EQ(log.count("Refused to open an address"), 7);
}
} // namespace
