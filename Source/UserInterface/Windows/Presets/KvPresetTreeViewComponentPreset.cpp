/*
 * Shows one preset's name and lets the user edit it in place. editPresetTitle opens the label's
 * editor; when the editor closes, its callback gives mouse clicks back to the tree and runs
 * commitTitle. That checks the text and then restores the old name, does nothing, stores the new
 * name through the item, or reports a duplicate and opens the editor again. The row keeps a
 * reference to its item, so the item must outlive it.
 */
#include "UserInterface/Windows/Presets/KvPresetTreeViewComponentPreset.h"

#include <algorithm>

#include "Components/Presets/KvIPresetHandler.h"
#include "Components/ProjectHandling/KvIUserInteraction.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Windows/Presets/KvPresetTreeViewItemPreset.h"

namespace KV::UI
{
namespace
{
namespace Text = KV::Resources;

// Runs on a later turn of the message loop while the row still exists.
void postToRow(KvPresetTreeViewComponentPreset* row, std::function<void(KvPresetTreeViewComponentPreset&)> work)
{
    // The tree may delete the row before the task runs; the safe pointer is then null and the work
    // is skipped.
    juce::Component::SafePointer<KvPresetTreeViewComponentPreset> safe_row(row);
    KV::Threading::KvMainThreadTask::TaskData task(KV::ErrorHandling::KvTryCatchWrappedCallable([safe_row, work] {
        if (auto* alive = safe_row.getComponent())
            work(*alive);
    }));
    KV::Threading::KvMainThreadTask::call(task, KV_SOURCE_LOCATION,
                                          KV::Threading::NonBlocking | KV::Threading::ForceAsync);
}
} // namespace

KvPresetTreeViewComponentPreset::KvPresetTreeViewComponentPreset(KvPresetTreeViewItemPreset& item) : m_item(item)
{
    addAndMakeVisible(m_title_label);
    m_title_label.setInterceptsMouseClicks(false, false);
    m_title_label.setColour(juce::Label::backgroundWhenEditingColourId, styleColour(1).withAlpha(0.2f));
    m_title_label.setColour(juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    m_title_label.setMinimumHorizontalScale(1.0f);
    // The font is chosen once, when the row is built, so a change of the default preset shows only
    // in a newly built row.
    m_title_label.setFont(styleFont(m_item.getPreset()->isDefaultPreset() ? 2 : 13));
    m_title_label.setText(m_item.getPresetTitle(), juce::dontSendNotification);
    // Return and focus loss have put the typed text into the label by now;
    // Escape has left the old one.
    m_title_label.onEditorHide = KV::ErrorHandling::KvTryCatchWrappedCallable([this] {
        setInterceptsMouseClicks(false, true);
        m_title_label.setInterceptsMouseClicks(false, false);
        commitTitle();
    });
    // Neither the row nor its label takes clicks, so they fall through to the tree, which needs
    // them for selection, double clicks and drags.
    setInterceptsMouseClicks(false, true);
}

void KvPresetTreeViewComponentPreset::editPresetTitle()
{
    m_title_label.showEditor();
    // While the editor is open, clicks must reach the row and the label; the onEditorHide callback
    // reverses both settings.
    setInterceptsMouseClicks(true, true);
    m_title_label.setInterceptsMouseClicks(true, true);
}

bool KvPresetTreeViewComponentPreset::presetNameExists(const std::string& name)
{
    const auto presets =
        InterfaceManager().getInterface<KV::Preset::KvIPresetHandler>()->getPresets(KV::Preset::PresetType::User);
    // The comparison is byte for byte, so "Lead" and "lead" count as different names. Only user
    // presets are searched; the name of a factory preset passes.
    return std::any_of(presets.begin(), presets.end(), [&name](const auto& preset) { return preset->getName() == name; });
}

void KvPresetTreeViewComponentPreset::commitTitle()
{
    const std::string name = m_title_label.getText().toStdString();
    auto interaction = KvIUserInteraction::getUserInteraction();
    // The limit counts UTF-8 bytes, not characters: 99 ASCII letters pass, but 50 letters of two
    // bytes each make 100 and are refused.
    if (name.empty() || name.size() > MaxNameBytes)
    {
        interaction->showMessageBox(static_cast<int>(juce::MessageBoxIconType::WarningIcon),
                                    Text::translate(Text::TextIdDialogAlertBlankOrTooLongPresetNameTitle),
                                    Text::translate(Text::TextIdDialogAlertBlankOrTooLongPresetNameMessage),
                                    Text::translate(Text::TextIdDialogButtonsOk));
        // The preset keeps its name; nothing is stored.
        m_title_label.setText(m_item.getPresetTitle(), juce::dontSendNotification);
        return;
    }
    // This must come before the duplicate check, which would find a user preset's own unchanged
    // name and report it as taken.
    if (name == m_item.getPreset()->getName())
        return;
    if (!presetNameExists(name))
    {
        m_item.setPresetTitle(m_title_label.getText());
        return;
    }
    interaction->showDialogPresetNameAlreadyExisting(name);
    // This code runs inside the label's editor-hide callback, so the editor is reopened later. The
    // label still holds the refused name, which the user can then correct.
    postToRow(this, [](KvPresetTreeViewComponentPreset& row) {
        if (row.m_title_label.isShowing())
            row.editPresetTitle();
    });
}

void KvPresetTreeViewComponentPreset::paint(juce::Graphics& g)
{
    if (!m_item.isSelected())
        return;
    // A row smaller than the margins would give a negative size, hence the clamp. A row of 200 by
    // 30 gets a highlight of 191 by 26.
    const int width = std::max(0, getWidth() - 9);
    const int height = std::max(0, getHeight() - 4);
    g.setColour(styleColour(1).withAlpha(0.2f));
    g.fillRect(2, 2, width, height);
}

void KvPresetTreeViewComponentPreset::resized()
{
    KvLayout::relative(this, m_title_label, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, 5.0f, 5.0f);
    KvLayout::relative(this, m_title_label, KvLayout::AlignRightEdge | KvLayout::AlignBottomEdge | KvLayout::Stretch,
                       5.0f, 5.0f);
}
} // namespace KV::UI
