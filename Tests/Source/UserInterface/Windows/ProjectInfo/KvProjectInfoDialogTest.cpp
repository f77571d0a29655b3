#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <string>
#include <vector>

#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadCloseDialog.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Support/KvLogCapture.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Windows/ProjectInfo/KvProjectInfoDialog.h"
#include "Utilities/KvTemporaryAssertionModeChanger.h"

namespace
{
using namespace std::chrono_literals;
using KV::ProjectHandling::AccessType;
using KV::UI::KvProjectInfoDialog;

// Title, number, artist, client, comments.
using Values = std::array<std::string, 5>;

using MessageMetadataChanged =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectMetadataChanged, KV::Messaging::KvMessageEmptyPayload>;
using MessageMarker = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::UnitTestId1, KV::Messaging::KvMessageEmptyPayload>;
using MessageCloseDialog =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::CloseDialog, KV::Messaging::KvMessagePayloadCloseDialog>;

// Non-ASCII in several scripts, a line break and a path-like title: all of
// it is text to be kept exactly as typed.
const Values fixture{"Sérénade / ../Nocturne № 3", "KV-2026-0815 ∆", "Мария Šťastná & 佐藤",
                     "Łódź Records\tGmbH", "Line one\nZeile zwei – ü\n\nτρίτη"};

// Counts ProjectMetadataChanged; the marker, posted after an action, shows
// that everything the action posted has been delivered.
class KvMetadataMessages : public KV::Messaging::KvMessageListener<KvMetadataMessages>
{
public:
    KvMetadataMessages()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvMetadataMessages::onChanged);
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvMetadataMessages::onMarker);
    }
    ~KvMetadataMessages() override { stopListening(); }

    // The number of ProjectMetadataChanged delivered so far, once all that
    // was posted before is delivered.
    int settled()
    {
        const int marker = m_markers;
        KV::Messaging::KvMessageHandler::postMessageAsync(new MessageMarker());
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return m_markers > marker; }));
        return m_changed;
    }

private:
    void onChanged(const MessageMetadataChanged&) { ++m_changed; }
    void onMarker(const MessageMarker&) { ++m_markers; }

    int m_changed = 0;
    int m_markers = 0;
};

class KvProjectInfoDialogTest : public KV::Test::KvUITest
{
protected:
    void TearDown() override
    {
        if (auto* window = KV::Test::findDialogWindow(title()))
        {
            window->exitModalState(0);
            KV::Test::pumpMessageLoopUntil([] { return KV::Test::findDialogWindow(title()) == nullptr; });
        }
    }

    static juce::String title() { return KV::Resources::translate(KV::Resources::TextIdDialogProjectInfoTitle); }

    static Values readMetadata()
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        EXPECT_TRUE(lock.tryLock(AccessType::Read));
        const auto& metadata = lock.getAccess().getProjectDataConst().getMetadataRefConst();
        return {metadata.m_project_title.get(), metadata.m_project_number.get(), metadata.m_project_artist.get(),
                metadata.m_project_client.get(), metadata.m_project_comments.get()};
    }

    static void writeMetadata(const Values& values)
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(AccessType::Write));
        auto& metadata = lock.getAccess().getProjectData().getMetadataRef();
        metadata.m_project_title = values[0];
        metadata.m_project_number = values[1];
        metadata.m_project_artist = values[2];
        metadata.m_project_client = values[3];
        metadata.m_project_comments = values[4];
    }

    // Opens the dialog as the command does; its modal result is recorded.
    void open()
    {
        InterfaceManager().getInterface<KV::UI::KvIDialogs>()->showProjectInfo(nullptr);
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] {
            m_window = KV::Test::findDialogWindow(title());
            return m_window != nullptr && m_window->isShowing();
        }));
        m_dialog = dynamic_cast<KvProjectInfoDialog*>(m_window->getContentComponent());
        ASSERT_NE(m_dialog, nullptr);
        m_result = std::make_unique<KV::Test::KvModalResult>();
        juce::ModalComponentManager::getInstance()->attachCallback(m_window, m_result->callback());
    }

    template <class T>
    std::vector<T*> children() const
    {
        std::vector<T*> found;
        for (auto* child : m_dialog->getChildren())
            if (auto* typed = dynamic_cast<T*>(child))
                found.push_back(typed);
        return found;
    }
    std::vector<juce::TextEditor*> editors() const { return children<juce::TextEditor>(); }
    juce::Button& button(const char* text) const { return *KV::Test::findButton(*m_dialog, text); }

    Values shown() const
    {
        Values values;
        const auto all = editors();
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = all[i]->getText().toStdString();
        return values;
    }

    // The window takes the X focus before the test clicks: its focus event,
    // handled late, would take the focus from the field clicked.
    void focusWindow()
    {
        m_window->toFront(true);
        ASSERT_TRUE(KV::Test::focusWindow(*m_window));
        // The focus event queued by the server is handled now, not after the first click.
        KV::Test::pumpMessageLoopFor(100ms);
    }

    bool closed() const
    {
        return m_result->waitForResult() && KV::Test::pumpMessageLoopUntil([] { return KV::Test::findDialogWindow(title()) == nullptr; });
    }

    KvMetadataMessages m_messages;
    juce::DocumentWindow* m_window = nullptr;
    KvProjectInfoDialog* m_dialog = nullptr;
    std::unique_ptr<KV::Test::KvModalResult> m_result;
};

// What the project holds comes back from Apply exactly, in any script, with
// line breaks, tabs and a path-like title; each Apply posts one change message.
TEST_F(KvProjectInfoDialogTest, ApplyStoresEveryValueAsTypedAndPostsOneChange)
{
    struct Case
    {
        const char* name;
        Values before;
        // Texts put into the editors (empty: leave as shown).
        std::vector<std::pair<int, std::string>> edits;
        Values after;
    };
    const std::vector<Case> cases{
        {"unchanged", fixture, {}, fixture},
        {"all five changed", fixture,
         {{0, "Neu"}, {1, "7"}, {2, "Ærøskøbing"}, {3, ""}, {4, "a\nb"}},
         {"Neu", "7", "Ærøskøbing", "", "a\nb"}},
        {"emptied", {"t", "n", "a", "c", "x"}, {{0, ""}, {1, ""}, {2, ""}, {3, ""}, {4, ""}}, {"", "", "", "", ""}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        writeMetadata(c.before);
        const int changes = m_messages.settled();
        open();
        ASSERT_NE(m_dialog, nullptr);
        EXPECT_EQ(shown(), c.before);
        for (const auto& [index, text] : c.edits)
            editors()[static_cast<std::size_t>(index)]->setText(juce::String::fromUTF8(text.c_str()), true);
        EXPECT_EQ(readMetadata(), c.before) << "nothing is stored before Apply";
        KV::Test::clickMouse(button("Apply"));
        ASSERT_TRUE(closed());
        EXPECT_EQ(m_result->result(), 1);
        EXPECT_EQ(readMetadata(), c.after);
        EXPECT_EQ(m_messages.settled(), changes + 1);
    }
}

// Cancel and CloseDialog for this dialog end it with 2 and store nothing;
// CloseDialog for another dialog leaves it open.
TEST_F(KvProjectInfoDialogTest, CancelAndCloseDialogStoreNothing)
{
    writeMetadata(fixture);
    const int changes = m_messages.settled();
    for (const char* how : {"Cancel", "CloseDialog 4"})
    {
        SCOPED_TRACE(how);
        open();
        ASSERT_NE(m_dialog, nullptr);
        editors()[0]->setText("Changed", true);
        editors()[4]->setText("Changed too", true);
        if (std::string(how) == "Cancel")
        {
            KV::Test::clickMouse(button("Cancel"));
        }
        else
        {
            KV::Messaging::KvMessageHandler::postMessageAsync(
                new MessageCloseDialog(KV::UI::KvDialogId::WebBrowser));
            m_messages.settled();
            ASSERT_NE(KV::Test::findDialogWindow(title()), nullptr) << "CloseDialog 7 is not for this dialog";
            EXPECT_TRUE(m_window->isCurrentlyModal());
            KV::Messaging::KvMessageHandler::postMessageAsync(
                new MessageCloseDialog(KV::UI::KvDialogId::ProjectInfo));
        }
        ASSERT_TRUE(closed());
        EXPECT_EQ(m_result->result(), 2);
        EXPECT_EQ(readMetadata(), fixture);
        EXPECT_EQ(m_messages.settled(), changes);
    }
}

TEST_F(KvProjectInfoDialogTest, ProjectDataWrittenElsewhereAtOpenShowsNoDialog)
{
    KV::Test::KvLogCapture log;
    {
        KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        EXPECT_THROW(InterfaceManager().getInterface<KV::UI::KvIDialogs>()->showProjectInfo(nullptr),
                     KV::ErrorHandling::KvError);
        EXPECT_EQ(log.count("ErrorCode::Internal::TryLockError (Code:207)"), 1);
    }
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_EQ(KV::Test::findDialogWindow(title()), nullptr);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    // A reader elsewhere does not keep the dialog from opening.
    KV::Test::KvProjectDataLockHolder reader(AccessType::Read);
    ASSERT_TRUE(reader.isHeld());
    open();
    EXPECT_NE(m_dialog, nullptr);
}

// While another thread holds the project data, Apply stores nothing, posts
// nothing and leaves the dialog open, whatever the assertion mode; once the
// data are free again Apply works.
TEST_F(KvProjectInfoDialogTest, ApplyWhileTheProjectDataAreBusyStoresNothingInEveryAssertionMode)
{
    using Mode = KV::Util::KvAssertionControl::AssertionMode;
    writeMetadata(fixture);
    for (const Mode mode : {Mode::AssertionsEnabled, Mode::AssertionsDisabled, Mode::ThrowKvErrorViaEH, Mode::ThrowException})
    {
        SCOPED_TRACE(KV::Enum::name(mode));
        const int changes = m_messages.settled();
        open();
        ASSERT_NE(m_dialog, nullptr);
        editors()[0]->setText("Busy title", true);
        editors()[2]->setText("Busy artist", true);
        {
            KV::Util::KvTemporaryAssertionModeChanger assertion_mode(mode);
            KV::Test::KvLogCapture log;
            for (const AccessType holder_access : {AccessType::Read, AccessType::Write})
            {
                KV::Test::KvProjectDataLockHolder holder(holder_access);
                ASSERT_TRUE(holder.isHeld());
                KV::Test::clickMouse(button("Apply"));
            }
            EXPECT_EQ(log.count("ErrorCode::Internal::TryLockError (Code:207)"), 2);
        }
        EXPECT_EQ(readMetadata(), fixture);
        EXPECT_EQ(m_messages.settled(), changes);
        ASSERT_NE(KV::Test::findDialogWindow(title()), nullptr);
        EXPECT_TRUE(m_window->isCurrentlyModal());
        EXPECT_FALSE(m_result->hasResult());

        KV::Test::clickMouse(button("Apply"));
        ASSERT_TRUE(closed());
        EXPECT_EQ(m_result->result(), 1);
        EXPECT_EQ(readMetadata(), (Values{"Busy title", fixture[1], "Busy artist", fixture[3], fixture[4]}));
        EXPECT_EQ(m_messages.settled(), changes + 1);
        writeMetadata(fixture);
    }
}

// Where each child sits: the layout rules worked through for the launcher's
// size, and a dialog below the minimum grows to 245 x 350 first. The title
// and comments labels are 15 high (the framework's label font); the other
// labels are as high as style font 3 (11 points), h below; with h = 11 the
// first case is the table of the layout's worked example.
TEST_F(KvProjectInfoDialogTest, ChildrenSitAtTheirPlacesAndASmallDialogGrowsToTheMinimum)
{
    using R = juce::Rectangle<int>;
    const int h = static_cast<int>(InterfaceManager().getInterface<KV::UI::Style::KvIStyle>()->getFont(KV::UI::Style::FontId{3}).getHeight());
    struct Case
    {
        int width, height;
        R size;
        // Title label, title editor, number label, number editor, artist label, artist
        // editor, client label, client editor, comments label, comments editor, Apply, Cancel.
        std::array<R, 12> children;
    };
    // Below the title editor (bottom 65): label +10, editor +5 below it, and so on.
    const int artist_label = 75, artist_editor = artist_label + h + 5, client_label = artist_editor + 25 + 10,
              client_editor = client_label + h + 5, comments_label = client_editor + 25 + 10,
              comments_editor = comments_label + 15 + 5;
    const std::vector<Case> cases{
        {500, 450, {0, 0, 500, 450},
         {R{20, 20, 100, 15}, R{20, 40, 350, 25}, R{380, 20, 100, h}, R{380, 40, 100, 25}, R{20, artist_label, 460, h},
          R{20, artist_editor, 460, 25}, R{20, client_label, 460, h}, R{20, client_editor, 460, 25},
          R{20, comments_label, 460, 15}, R{20, comments_editor, 460, 385 - comments_editor}, R{380, 405, 100, 25},
          R{275, 405, 100, 25}}},
        {200, 300, {0, 0, 245, 350},
         {R{20, 20, 100, 15}, R{20, 40, 95, 25}, R{125, 20, 100, h}, R{125, 40, 100, 25}, R{20, artist_label, 205, h},
          R{20, artist_editor, 205, 25}, R{20, client_label, 205, h}, R{20, client_editor, 205, 25},
          R{20, comments_label, 205, 15}, R{20, comments_editor, 205, 285 - comments_editor}, R{125, 305, 100, 25},
          R{20, 305, 100, 25}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        KvProjectInfoDialog dialog;
        dialog.setSize(c.width, c.height);
        EXPECT_EQ(dialog.getLocalBounds(), c.size);
        ASSERT_EQ(dialog.getNumChildComponents(), 12);
        std::array<R, 12> actual;
        for (int i = 0; i < 12; ++i)
            actual[static_cast<std::size_t>(i)] = dialog.getChildComponent(i)->getBounds();
        for (std::size_t i = 0; i < actual.size(); ++i)
        {
            EXPECT_EQ(actual[i], c.children[i]) << "child " << i;
        }
    }
}

// Keys as the user presses them: Tab walks the fields and buttons in order;
// Return and Escape in a one-line field go to Apply and store nothing;
// Return in the comments starts a new line; leaving the comments puts the
// caret back at the start.
TEST_F(KvProjectInfoDialogTest, KeysMoveTheFocusAsTheUserExpects)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    writeMetadata(fixture);
    open();
    ASSERT_NE(m_dialog, nullptr);
    focusWindow();
    const auto all = editors();
    KV::Test::clickMouse(*all[0]);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return all[0]->hasKeyboardFocus(false); }));

    // From Cancel it wraps round to the title.
    const std::vector<juce::Component*> tab_order{all[1], all[2], all[3], all[4], &button("Apply"), &button("Cancel"), all[0]};
    for (std::size_t i = 0; i < tab_order.size(); ++i)
    {
        SCOPED_TRACE(i);
        KV::Test::pressKey(*juce::Component::getCurrentlyFocusedComponent(), juce::KeyPress(juce::KeyPress::tabKey));
        EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), tab_order[i]);
    }

    for (const int key : {juce::KeyPress::returnKey, juce::KeyPress::escapeKey})
        for (std::size_t field = 0; field < 4; ++field)
        {
            SCOPED_TRACE(field);
            KV::Test::clickMouse(*all[field]);
            KV::Test::typeText(*all[field], "x");
            KV::Test::pressKey(*all[field], juce::KeyPress(key));
            EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return button("Apply").hasKeyboardFocus(false); }, 2s));
            EXPECT_NE(KV::Test::findDialogWindow(title()), nullptr) << "Escape in a field does not close the dialog";
        }
    EXPECT_EQ(readMetadata(), fixture);

    auto& comments = *all[4];
    KV::Test::clickMouse(comments);
    comments.setCaretPosition(comments.getTotalNumChars());
    KV::Test::pressKey(comments, juce::KeyPress(juce::KeyPress::returnKey));
    KV::Test::typeText(comments, "end");
    EXPECT_EQ(comments.getText(), juce::String::fromUTF8(fixture[4].c_str()) + "\nend");
    EXPECT_TRUE(comments.hasKeyboardFocus(false));
    KV::Test::clickMouse(*all[0]);
    EXPECT_EQ(comments.getCaretPosition(), 0);
    EXPECT_TRUE(comments.getHighlightedRegion().isEmpty());

    KV::Test::clickMouse(comments);
    comments.setHighlightedRegion({2, 6});
    KV::Test::pressKey(comments, juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(comments.getCaretPosition(), 0);
    EXPECT_TRUE(comments.getHighlightedRegion().isEmpty());
    EXPECT_TRUE(button("Apply").hasKeyboardFocus(false));
    EXPECT_EQ(readMetadata(), fixture);
}

TEST_F(KvProjectInfoDialogTest, ScreenshotWithFixtureText)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    writeMetadata(fixture);
    open();
    ASSERT_NE(m_dialog, nullptr);
    m_window->toFront(true);
    const juce::Colour editor_text(0xFFD9D9D9);
    const auto painted = [&](const juce::Image& shot) {
        for (auto* editor : editors())
            if (!KV::Test::areaHoldsColour(shot, editor->getBounds().reduced(2), editor_text, 24))
                return false;
        return true;
    };
    // Painted once the loop has had its turn (slow under load).
    juce::Image shot;
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] {
        shot = KV::Test::captureRootWindow().getClippedImage(m_dialog->getScreenBounds());
        return painted(shot);
    }, 30s)) << "the text shows in every editor";
    EXPECT_TRUE(KV::Test::writeArtefact(shot, "project_info.png").existsAsFile());
    // The dialog's own background between the fields (style colour 6).
    KV_EXPECT_PIXEL(shot, 250, 395, 0xFF1C1C1C);
}
} // namespace
