/*
 * Compares the program's command table with a hand-written copy of ids, names, shortcuts and
 * flags. Both tests reach the handler through the interface manager while a main component is
 * alive. One walks the rows and then asks for ids past the last row; the other repeats the set-up
 * and compares object identity. A new command needs a row here, and the literal count of 66 and
 * the ids used as missing ones have to follow.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>

#include "InterfaceManagement/InterfaceManager.h"
#include "Main/MainComponent/MainComponent.h"
#include "Support/KvFailedChecks.h"
#include "Support/UI/KvCommandsAtRest.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Appearance/KvLookAndFeel.h"
#include "UserInterface/Command/KvCommandHandler.h"
#include "Utilities/KvAssertionHitCounter.h"

namespace
{
using KV::UI::KvCommandIdentifier;

// "..." in the table stands for the one-character ellipsis of the names.
juce::String withEllipsis(const char* text)
{
    // The bytes e2 80 a6 are U+2026 in UTF-8, so "Open..." becomes "Open" and one character. The
    // explicit CharPointer_UTF8 is needed because juce::String takes a plain char pointer as
    // ASCII. Text without three dots comes back unchanged.
    return juce::String(text).replace("...", juce::String(juce::CharPointer_UTF8("\xe2\x80\xa6")));
}

// One expected command. The pointers refer to string literals, so a row owns nothing. An empty key
// text is a check too: the command must then show no shortcut.
struct CommandRow
{
    // A plain int, as JUCE passes command ids; the tests cast it to KvCommandIdentifier where the
    // handler wants the enum.
    int id;
    // Must equal the name KV::Enum::name gives for the id, so renaming an enumerator means
    // changing its row as well. It also labels the failures of that row.
    const char* enumerator;
    // Expected for both the short name and the description, after withEllipsis has replaced the
    // dots.
    const char* english_name;
    // The shortcut as the menus show it on Linux; empty without one.
    const char* linux_key_text;
};

// Ids, names and keys as the command table gives them, with JUCE's Linux key
// descriptions formatted for menus and tooltips.
const CommandRow command_rows[] = {
    {1, "ApplicationQuit", "Quit Kelvane", "Ctrl+Q"},
    {2, "ProjectNew", "New", "Ctrl+N"},
    {3, "ProjectOpen", "Open...", "Ctrl+O"},
    {4, "ProjectSave", "Save", "Ctrl+S"},
    {5, "ProjectSaveAs", "Save As...", "Ctrl+Shift+S"},
    {6, "ProjectExport", "Export...", "Ctrl+E"},
    {7, "ProjectInfo", "Project Info...", "Ctrl+I"},
    {8, "ProjectGenerate", "Generate Groove", "Ctrl+G"},
    {9, "ProjectClear", "Clear Groove Data", "Ctrl+Shift+G"},
    {10, "TracklistAddSide", "Add Side", ""},
    {11, "TracklistAddTracks", "Add Tracks...", "Ctrl+T"},
    {12, "TracklistDeleteItems", "Delete...", "Ctrl+Backspace"},
    {13, "TracklistEditTitle", "Edit Title...", ""},
    {14, "TracklistShowEffects", "Show Effects...", "Ctrl+F"},
    {15, "TracklistSelectAllTracks", "Select All Tracks", "Ctrl+A"},
    {16, "PresetLoad", "Load Preset", ""},
    {17, "PresetSave", "Save Preset...", ""},
    {18, "PresetDelete", "Delete Preset...", ""},
    {19, "PresetEdit", "Manage Presets...", "Ctrl+M"},
    {20, "ShowLayoutSettings", "Rudizur Ovure Settings...", "Ctrl+L"},
    {21, "ShowAnalysisSettings", "Analysis Settings...", "Ctrl+K"},
    {22, "ShowApplicationSettings", "Preferences...", "Ctrl+,"},
    {23, "ShowGrooveStatistics", "TextIdEnumKvCommandIdentifierShowGrooveStatistics", ""},
    {24, "TransportTogglePlayback", "Play / Pause", "Space"},
    {25, "TransportReturnToLastPlayPosition", "Return Playhead", "Return"},
    {26, "TransportSkipToNextTrack", "Next Track", "Alt+Right"},
    {27, "TransportSkipToPreviousTrack", "Previous Track", "Alt+Left"},
    {28, "TransportSkipToTimestamp", "Go to Timestamp...", "Ctrl+P"},
    {29, "TransportForward", "Forward", ""},
    {30, "TransportForward1smpl", "Forward 1 smpl", "Shift+Up"},
    {31, "TransportForward10smpl", "Forward 10 smpl", "Up"},
    {32, "TransportForwardOneRevolution", "Forward 1 revolution", "Alt+Up"},
    {33, "TransportForward1ms", "Forward 1 ms", "Ctrl+Shift+Right"},
    {34, "TransportForward10ms", "Forward 10 ms", "Ctrl+Right"},
    {35, "TransportForward100ms", "Forward 100 ms", "Shift+Right"},
    {36, "TransportForward1000ms", "Forward 1000 ms", "Right"},
    {37, "TransportRewind", "Rewind", ""},
    {38, "TransportRewind1smpl", "Rewind 1 smpl", "Shift+Down"},
    {39, "TransportRewind10smpl", "Rewind 10 smpl", "Down"},
    {40, "TransportRewindOneRevolution", "Rewind 1 revolution", "Alt+Down"},
    {41, "TransportRewind1ms", "Rewind 1 ms", "Ctrl+Shift+Left"},
    {42, "TransportRewind10ms", "Rewind 10 ms", "Ctrl+Left"},
    {43, "TransportRewind100ms", "Rewind 100 ms", "Shift+Left"},
    {44, "TransportRewind1000ms", "Rewind 1000 ms", "Left"},
    {45, "TransportPlayDigitalMaster", "Digital Master Playback", "D"},
    {46, "TransportPlayAnalogPreview", "Analog Groove Playback", "A"},
    {47, "WaveformZoomIn", "Waveform Zoom In", "Ctrl++"},
    {48, "WaveformZoomOut", "Waveform Zoom Out", "Ctrl+-"},
    {49, "WaveformZoomFull", "Waveform Zoom Full", "\\"},
    {50, "AnalysisShowGrooveWidth", "Groove Width", "2"},
    {51, "AnalysisShowGrooveDepth", "Groove Depth", "3"},
    {52, "AnalysisShowLand", "Land", "4"},
    {53, "AnalysisShowStylusVelocity", "Stylus Velocity", "1"},
    {54, "AnalysisShowGrooveView", "Groove Overview", "G"},
    {55, "AnalysisShowScopeView", "Microscope View", "M"},
    {56, "AnalysisToggleScopeZoom", "Microscope Toggle Zoom", "Z"},
    {57, "AnalysisToggleScopeRuler", "Microscope Ruler", "R"},
    {58, "AnalysisCenterScopeRuler", "Center Ruler", "C"},
    {59, "AnalysisToggleScopeDetails", "Microscope Details", "V"},
    {60, "AnalysisToggleScopeLegend", "Microscope Legend", "L"},
    {61, "HelpShowHelp", "Show Offline Help", "F1"},
    {62, "HelpContactSupport", "Get Support", ""},
    {63, "HelpFeedback", "Send Feedback", ""},
    {64, "HelpWhatsNew", "What's New", ""},
    {65, "HelpAbout", "About Kelvane", ""},
    {66, "HelpShowAcknowledgements", "Acknowledgements", ""},
};

// Looks the handler up at each call and keeps no pointer to it.
class KvCommandTableTest : public KV::Test::KvUITest
{
protected:
    KV::UI::KvCommandHandler& handler()
    {
        // The cast to a reference throws std::bad_cast if another class is registered for the
        // interface, so a test cannot go on with the wrong type.
        return dynamic_cast<KV::UI::KvCommandHandler&>(*InterfaceManager().getInterface<KV::UI::KvICommandHandler>());
    }

    // Has to stay above m_at_rest, which is built from it: members are constructed in this order
    // and destroyed in reverse.
    KV::Main::MainComponent m_main;

    KV::Test::KvCommandsAtRest m_at_rest{m_main};
};

TEST_F(KvCommandTableTest, TheTableHoldsTheSixtySixCommandsWithTheirNamesKeysAndFlags)
{
    // Needed for the key mappings, which belong to JUCE's command manager and not to the command
    // info.
    auto& manager = *handler().getCommandManager();
    juce::Array<juce::CommandID> ids;
    handler().getAllCommands(ids);
    // Ends the test on a wrong count, because the ids are then compared by position: index 0 holds
    // 1 and index 65 holds 66.
    ASSERT_EQ(ids.size(), 66);
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], i + 1) << "ascending from 1";

    for (const auto& row : command_rows)
    {
        SCOPED_TRACE(row.enumerator);
        const auto id = static_cast<KvCommandIdentifier>(row.id);
        EXPECT_EQ(KV::Enum::name(id), row.enumerator);
        juce::ApplicationCommandInfo info(row.id);
        handler().getCommandInfo(row.id, info);
        EXPECT_EQ(info.shortName, withEllipsis(row.english_name));
        EXPECT_EQ(info.description, withEllipsis(row.english_name));
        EXPECT_EQ(info.categoryName, "Default");
        // The resting state ticks the digital master, the groove view, the
        // stylus velocity display and the scope ruler; rewind and forward
        // carry no button flash, so their held buttons repeat.
        const bool ticked = row.id == 45 || row.id == 53 || row.id == 54 || row.id == 57;
        // The feedback bit is masked out, so rewind and forward compare like the rest. Any other
        // bit still counts: row 45 must give exactly isTicked, row 46 exactly 0, and a disabled
        // command fails.
        EXPECT_EQ(info.flags & ~juce::ApplicationCommandInfo::dontTriggerVisualFeedback,
                  ticked ? juce::ApplicationCommandInfo::isTicked : 0)
            << "enabled, ticked as at rest";

        const auto keys = manager.getKeyMappings()->getKeyPressesAssignedToCommand(row.id);
        // Only the first key is turned into text; the size check below rules out a second one.
        const juce::String key_text =
            keys.isEmpty() ? juce::String() : KV::UI::formatShortcutText(keys[0].getTextDescription());
        EXPECT_EQ(key_text, row.linux_key_text);
        EXPECT_LE(keys.size(), 1);
        const auto command = handler().getCommand(id);
        // Fatal, since the pointer is dereferenced next.
        ASSERT_TRUE(command);
        if (keys.isEmpty())
        {
            // A command without a mapped key must not carry a shortcut of its own either: key code
            // 0 and no modifiers.
            EXPECT_EQ(command->getShortcut().keyCode, 0);
            EXPECT_TRUE(command->getShortcut().modifiers == juce::ModifierKeys());
        }
    }

    // Nothing from the end marker on.
    KV::Util::KvAssertionHitCounter::startCounting();
    // 67 comes right after the last row. Each of the five ids goes through getCommand and
    // getCommandInfo, yet the count expected below is five hits, not ten.
    for (const int id : {67, 68, 76, 83, 100})
    {
        {
            // The inner block ends this expectation before getCommandInfo runs, so it covers the
            // getCommand lookup alone.
            const KV::Test::KvExpectedFailedChecks expected("Shared pointer is empty");
            EXPECT_FALSE(handler().getCommand(static_cast<KvCommandIdentifier>(id))) << id;
        }
        juce::ApplicationCommandInfo info(id);
        handler().getCommandInfo(id, info);
        EXPECT_TRUE(info.shortName.isEmpty()) << id << " leaves the info untouched";
    }
    EXPECT_TRUE(KV::Util::KvAssertionHitCounter::expectHits(5)) << "a missing command is asserted";
    KV::Util::KvAssertionHitCounter::stopCounting();
    // Emptied first, so the size counts this call alone whether getAllCommands appends or
    // replaces.
    ids.clear();
    handler().getAllCommands(ids);
    EXPECT_EQ(ids.size(), 66) << "looking up a missing id adds nothing";
}

// Compares pointers and not contents: a second set-up that swapped a command for an equal new one
// would fail.
TEST_F(KvCommandTableTest, ASecondSetUpKeepsEveryCommandObject)
{
    // Holding shared pointers keeps the first objects alive, so a newly made command cannot land
    // on an old address and pass as the same one.
    std::map<int, KV::UI::ICommand::SharedPtr> before;
    for (const auto& row : command_rows)
        before[row.id] = handler().getCommand(static_cast<KvCommandIdentifier>(row.id));

    handler().setupCommands(&m_main);

    juce::Array<juce::CommandID> ids;
    handler().getAllCommands(ids);
    EXPECT_EQ(ids.size(), 66);
    for (const auto& [id, command] : before)
        EXPECT_EQ(handler().getCommand(static_cast<KvCommandIdentifier>(id)), command) << id;
}
} // namespace
