/*
 * Shows the presets in a tree, with the description of the selected one in an editor below and the
 * actions on it in a column of buttons at the side. A selection in the tree arrives in
 * onSelectionChanged, which stores the text typed for the old preset before it shows the new one.
 * The selection is remembered both as an object and as an id; the id outlives a rebuild of the
 * tree and is used to find the preset again. Actions go to the preset service, and a
 * PresetsChanged message then decides whether the tree is rebuilt. Typed text is committed on a
 * change of selection, on loss of focus and on destruction.
 */
#include "UserInterface/Windows/Presets/KvPresetDialog.h"

#include <algorithm>

#include "Components/ProjectHandling/KvIUserInteraction.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Windows/Presets/KvPresetDataLock.h"
#include "UserInterface/Windows/Presets/KvPresetTreeViewComponentPreset.h"
#include "UserInterface/Windows/Presets/KvPresetTreeViewItemPreset.h"
#include "UserInterface/Windows/Presets/KvPresetTreeViewItemRoot.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
namespace
{
namespace Text = KV::Resources;
namespace EH = KV::ErrorHandling;
using KV::Preset::PresetType;
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
} // namespace

KvPresetDialog::KvPresetDialog() : KvIDialogBase(KvDialogId::Preset)
{
    using KV::Messaging::KvMessageHandler;
    // Kept for the dialog's lifetime; the destructor compares it with the registered service
    // before it stores anything.
    m_preset_handler = InterfaceManager().getInterface<KV::Preset::KvIPresetHandler>();
    KvMessageHandler::registerMessageCallback(this, &KvPresetDialog::handleMessageCloseDialog);
    KvMessageHandler::registerMessageCallback(this, &KvPresetDialog::handleMessagePresetsChanged);

    // Every action runs inside the wrapper because some of them throw: a busy project ends
    // setDefaultPreset and moveSelectedPreset with KvError.
    const auto add_button = [this](juce::TextButton& button, const Text::TextKey& text, std::function<void()> action) {
        addAndMakeVisible(button);
        button.setButtonText(Text::translate(text));
        button.onClick = EH::KvTryCatchWrappedCallable(std::move(action));
    };
    add_button(m_button_duplicate, Text::TextIdDialogButtonsDuplicate, [this] { duplicateSelectedPreset(); });
    add_button(m_button_rename, Text::TextIdDialogButtonsRename, [this] { renameSelectedPreset(); });
    add_button(m_button_delete, Text::TextIdDialogButtonsDelete, [this] { deleteSelectedPreset(); });
    add_button(m_button_default, Text::TextIdDialogButtonsDefault, [this] { setDefaultPreset(); });
    add_button(m_button_move_up, Text::TextIdDialogButtonsUp,
               [this] { moveSelectedPreset(KV::Preset::PositionChangeDirection::Up, 1); });
    add_button(m_button_move_down, Text::TextIdDialogButtonsDown,
               [this] { moveSelectedPreset(KV::Preset::PositionChangeDirection::Down, 1); });
    add_button(m_button_close, Text::TextIdDialogButtonsClose, [this] { closeDialogWindow(1); });

    addAndMakeVisible(m_preset_tree);
    // The root only holds the other items together. With it hidden, its children appear as the top
    // level.
    m_preset_tree.setRootItemVisible(false);
    m_preset_tree.setDefaultOpenness(true);
    m_preset_tree.setOpenCloseButtonsVisible(false);
    m_preset_tree.setIndentSize(7);
    m_preset_tree.setMultiSelectEnabled(false);
    m_preset_tree.replaceRootItem(std::make_unique<KvPresetTreeViewItemRoot>());
    m_preset_tree.onPresetSelected =
        EH::KvTryCatchWrappedCallable([this](KV::Preset::KvPreset::Ptr preset) { onSelectionChanged(preset); });

    addAndMakeVisible(m_description_editor);
    m_description_editor.setColour(juce::Label::textColourId, styleColour(24));
    m_description_editor.setFont(styleFont(3));
    // The top indent of 7 is counted again in resized(), where the height of the editor is worked
    // out; change both together.
    m_description_editor.setIndents(7, 7);
    m_description_editor.setMultiLine(true, true);
    m_description_editor.setReturnKeyStartsNewLine(true);

    // Comes before the selection so that buttons and editor have a valid state even when the
    // applied preset is not found in the tree. It also registers the dialog as the editor's
    // listener.
    updateControls();
    selectAppliedPresetOfPreset();
}

KvPresetDialog::~KvPresetDialog()
{
    stopListening();
    // Escape, the window's close button and CloseDialog delete the dialog
    // while the editor still has the focus: its typed text is kept here, as
    // long as the preset service it was built with still runs.
    InterfaceManager registry;
    // The first test guards the second, which asks for the interface itself. The commit is wrapped
    // because an exception that leaves a destructor ends the program.
    if (registry.hasInterface<KV::Preset::KvIPresetHandler>() &&
        registry.getInterface<KV::Preset::KvIPresetHandler>() == m_preset_handler)
        EH::KvTryCatchWrapper::tryCatchFinally(
            KV_SOURCE_LOCATION, [this] { commitDescription(); }, EH::defaultCatchFunction, EH::defaultFinallyData);
    // Editor and tree are members and outlive this body. Cutting both links keeps a late focus or
    // selection event from calling into a dialog that is already half destroyed.
    m_description_editor.removeListener(this);
    m_preset_tree.onPresetSelected = nullptr;
}

// Knows three states: nothing selected, a factory preset, which can be duplicated or made the
// default, and a user preset, which allows everything. It replaces the editor's text, so typed
// text must be committed before the call.
void KvPresetDialog::updateControls()
{
    const bool selected = m_selected_preset != nullptr;
    const bool user = selected && m_selected_preset->getPresetType() == PresetType::User;
    m_button_duplicate.setEnabled(selected);
    m_button_default.setEnabled(selected);
    m_button_rename.setEnabled(user);
    m_button_delete.setEnabled(user);
    // Only a user preset can be moved: factory ones keep the order of their files.
    m_button_move_up.setEnabled(user);
    m_button_move_down.setEnabled(user);
    m_button_close.setEnabled(true);
    m_description_editor.setEnabled(selected);
    // A factory description stays enabled but read-only, so it can still be selected and copied.
    m_description_editor.setReadOnly(!user);
    m_description_editor.setText(selected ? juce::String::fromUTF8(m_selected_preset->getDescription().c_str())
                                          : juce::String(),
                                 true);
    // Removing before adding leaves exactly one registration, however often this method runs.
    m_description_editor.removeListener(this);
    m_description_editor.addListener(this);
}

// Selects the preset whose id is stored in the project's metadata. A busy project ends this with
// KvError, and the constructor that calls it with it.
void KvPresetDialog::selectAppliedPresetOfPreset()
{
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    tryProjectDataLockOrThrow(lock, AccessType::Read, KV_SOURCE_LOCATION);
    const auto id =
        lock.getAccess().getProjectDataConst().getMetadataRefConst().m_project_preset_id.get();
    m_preset_tree.selectPreset(id);
}

void KvPresetDialog::commitDescription()
{
    if (m_selected_preset == nullptr)
        return;
    const std::string text = m_description_editor.getText().toStdString();
    // Unchanged text stops here, so merely moving through the list or leaving the editor takes no
    // write lock.
    if (text == m_selected_preset->getDescription())
        return;
    storeDescription(m_selected_preset, text);
}

// Takes preset and text as arguments instead of reading the members: a retry may run after the
// selection has moved on, and must still write to the preset the text was typed for.
void KvPresetDialog::storeDescription(const KV::Preset::KvPreset::Ptr& preset, const std::string& text)
{
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Write))
    {
        // Busy for a moment: the typed text is kept for this preset, while
        // the selection goes on as the user asked.
        m_busy_retry.retryLater(KV_SOURCE_LOCATION,
                                EH::KvTryCatchWrappedCallable([this, preset, text] { storeDescription(preset, text); }));
        return;
    }
    preset->setDescription(text);
    const auto status = m_preset_handler->modifyPreset(preset, KV::Preset::ModifyType::Metadata);
    KV_ASSERT(status == KV::Preset::Result::Ok);
}

// The order matters. The commit needs the old preset and the old text, and updateControls()
// overwrites that text. A null preset clears the selection but leaves the id, so that
// rebuildPresetTree() can look for the same preset again.
void KvPresetDialog::onSelectionChanged(KV::Preset::KvPreset::Ptr preset)
{
    commitDescription();
    m_selected_preset = preset;
    if (preset != nullptr)
        m_selected_preset_id = preset->getId();
    updateControls();
}

bool KvPresetDialog::needsRebuild(std::uint32_t flags)
{
    using KV::Preset::PresetsChangedType;
    const auto list_changes = static_cast<std::uint32_t>(PresetsChangedType::Filter_OrderOrCountChanged);
    const auto default_changed = static_cast<std::uint32_t>(PresetsChangedType::DefaultPresetChanged);
    // True when no bit lies outside the list changes, or when the default changed. With list bits
    // 0011 and default bit 0100, say, flags 0001 and 1101 rebuild while 1001 does not; flags of 0
    // also count as a rebuild.
    return (flags & ~list_changes) == 0 || (flags & default_changed) != 0;
}

void KvPresetDialog::rebuildPresetTree()
{
    m_preset_tree.replaceRootItem(std::make_unique<KvPresetTreeViewItemRoot>());
    if (m_selected_preset_id == KV::Preset::PresetId::null())
        return;
    // Fetched anew by id, so that the dialog works with the preset held by the new tree; null when
    // the tree no longer has it.
    m_selected_preset = m_preset_tree.getPreset(m_selected_preset_id);
    m_preset_tree.selectPreset(m_selected_preset_id);
    if (m_preset_tree.getNumSelectedItems() > 0)
    {
        if (auto* selected = m_preset_tree.getSelectedItem(0))
            m_preset_tree.scrollToKeepItemVisible(selected);
    }
    else
    {
        // The remembered preset is gone: no button may act on it any more.
        updateControls();
    }
}

void KvPresetDialog::handleMessageCloseDialog(const MessageCloseDialog& message)
{
    // The message names the dialog it is meant for; others are ignored. Result 2 differs from the
    // 1 of the Close button.
    if (message.getPayload().getDialogId() == m_dialog_id)
        closeDialogWindow(2);
}

void KvPresetDialog::handleMessagePresetsChanged(const MessagePresetsChanged& message)
{
    if (needsRebuild(message.getPayload().getChanges().value()))
        rebuildPresetTree();
}

void KvPresetDialog::textEditorFocusLost(juce::TextEditor& editor)
{
    if (&editor != &m_description_editor)
        return;
    // A framework callback: a failing store is reported here and goes no further.
    EH::KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION, [this] { commitDescription(); }, EH::defaultCatchFunction, EH::defaultFinallyData);
}

void KvPresetDialog::closeDialogWindow(int result)
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}

void KvPresetDialog::duplicateSelectedPreset()
{
    // The cast gives null both without a selection and for an item that is not a preset, so either
    // case ends here.
    auto* item = dynamic_cast<KvPresetTreeViewItemPreset*>(m_preset_tree.getSelectedItem(0));
    if (item == nullptr)
        return;
    KV::Preset::KvPreset::Ptr duplicate;
    const auto status = m_preset_handler->duplicatePreset(item->getPreset(), duplicate);
    KV_ASSERT(status == KV::Preset::Result::Ok);
    if (status != KV::Preset::Result::Ok || duplicate == nullptr)
        return;
    // Remembers the copy in place of the original, so the next rebuild of the tree selects the
    // copy.
    m_selected_preset = duplicate;
    m_selected_preset_id = duplicate->getId();
}

void KvPresetDialog::renameSelectedPreset()
{
    // Only opens the title for editing in the selected row; no name is changed here.
    if (auto* row = m_preset_tree.findRowComponent(m_preset_tree.getSelectedItem(0)))
        row->editPresetTitle();
}

void KvPresetDialog::deleteSelectedPreset()
{
    if (m_selected_preset == nullptr)
        return;
    const juce::String name = juce::String::fromUTF8(m_selected_preset->getName().c_str());
    if (!KvIUserInteraction::getUserInteraction()->showDialogDeletePreset(name))
        return;
    // The question may have run the loop: act only on a preset still remembered.
    if (m_selected_preset == nullptr)
        return;
    // The remembered preset and id are left as they are. A later rebuildPresetTree() finds no item
    // for the id and then updates the buttons.
    const auto status = m_preset_handler->deletePreset(m_selected_preset);
    KV_ASSERT(status == KV::Preset::Result::Ok);
}

void KvPresetDialog::setDefaultPreset()
{
    if (m_selected_preset == nullptr)
        return;
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    tryProjectDataLockOrThrow(lock, AccessType::Write, KV_SOURCE_LOCATION);
    const auto status = m_preset_handler->setDefaultPreset(m_selected_preset);
    KV_ASSERT(status == KV::Preset::Result::Ok);
}

void KvPresetDialog::moveSelectedPreset(KV::Preset::PositionChangeDirection direction, int steps)
{
    // Only a user preset the tree still holds: factory presets cannot be
    // stored in a new order, and an unknown id cannot be moved at all.
    const auto preset = m_preset_tree.getPreset(m_selected_preset_id);
    // Checked before the lock is tried, so a move that cannot happen does not fail because of a
    // busy project.
    if (preset == nullptr || preset->getPresetType() != PresetType::User)
        return;
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    tryProjectDataLockOrThrow(lock, AccessType::Write, KV_SOURCE_LOCATION);
    const auto status = m_preset_handler->changePosition(m_selected_preset_id, direction, steps);
    KV_ASSERT(status == KV::Preset::Result::Ok);
}

void KvPresetDialog::paint(juce::Graphics& g)
{
    const int d = static_cast<int>(styleDimension(7));
    // Grows the area by d on every side: a tree 200 wide with d of 8 gets a panel 216 wide.
    auto area = m_preset_tree.getBounds().expanded(d);
    area.setSize(std::max(0, area.getWidth()), std::max(0, area.getHeight()));
    m_style->drawPanel(g, area.toFloat());
}

// Each step uses the bounds set before it: Close in the corner, the editor to its left, the tree
// above the editor, then the button column beside the tree.
void KvPresetDialog::resized()
{
    const float d4 = styleDimension(4);
    const float d5 = styleDimension(5);
    const float d6 = styleDimension(6);
    const float d7 = styleDimension(7);
    const int button_width = static_cast<int>(styleDimension(10));
    const int button_height = static_cast<int>(styleDimension(11));

    m_button_close.setSize(button_width, button_height);
    KvLayout::relative(this, m_button_close, KvLayout::AlignRightEdge | KvLayout::AlignBottomEdge, d4, d4);

    // Four lines at 1.2 line spacing plus the top indent.
    const int editor_height = static_cast<int>(m_description_editor.getFont().getHeight() * 4.0f * 1.2f + 7.0f);
    // Lines the editor up with the panel that paint() draws d7 beyond the tree. With d4 of 20 and
    // d7 of 8, the tree starts at 20 and both panel and editor at 12.
    const int editor_left = static_cast<int>(d4 - d7);
    const int editor_right = static_cast<int>(static_cast<float>(m_button_close.getX()) - (d4 - d7));
    m_description_editor.setBounds(editor_left, m_button_close.getBottom() - editor_height,
                                   std::max(0, editor_right - editor_left), editor_height);

    const int tree_left = static_cast<int>(d4);
    const int tree_top = static_cast<int>(d4);
    // The same on the right: with Close at x 500 the editor ends at 488, the tree at 480 and its
    // panel at 488 again.
    const int tree_right = static_cast<int>(static_cast<float>(m_description_editor.getRight()) - d7);
    const int tree_bottom = static_cast<int>(static_cast<float>(m_description_editor.getY()) - d5);
    m_preset_tree.setBounds(tree_left, tree_top, std::max(0, tree_right - tree_left),
                            std::max(0, tree_bottom - tree_top));

    m_button_duplicate.setSize(button_width, button_height);
    KvLayout::relative(m_preset_tree, m_button_duplicate, KvLayout::AttachRight | KvLayout::AlignTopEdge, d4, 0.0f);
    juce::Component* above = &m_button_duplicate;
    // The order of this list is the order on screen, as each button hangs below the one before it
    // and takes its size.
    for (auto* button : {&m_button_rename, &m_button_delete, &m_button_default, &m_button_move_up, &m_button_move_down})
    {
        KvLayout::relative(*above, *button,
                           KvLayout::AttachBelow | KvLayout::EqualSize | KvLayout::AlignLeftEdge, 0.0f, d6);
        above = button;
    }
}
} // namespace KV::UI
