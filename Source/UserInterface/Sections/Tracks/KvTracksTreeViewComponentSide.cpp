/*
 * Shows one side as a tree row and lets the user set its gain, open its effects or make it the
 * current side. The constructor prepares the labels and the button and then calls readSide(),
 * which fills them and builds the gain control under a read lock. When the project is busy that
 * read is put off, so the row can be laid out and painted while m_gain_control is still null.
 * Reading the side goes by its id, while the switch to another side is posted as an event with the
 * side's index.
 */
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentSide.h"

#include "Components/ProjectData/Effects/KvAudioEffectGain.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvStringConverter.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/StateMachine/KvEventSwitchCurrentSide.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeRowActions.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemSide.h"

namespace KV::UI
{
namespace
{
// The caller takes ownership of the control. The effect is dereferenced without a check, so the
// side must hold a gain effect.
KvRowGainControl* makeSideGainControl(KV::Data::KvSide& side)
{
    auto gain = side.getEffectsContainerRef().getEffect<KV::Data::KvEffectId::Gain, KV::Data::KvAudioEffectGain>();
    return new KvRowGainControl(gain->AudioGain, 1, gain);
}

bool hasNoModifier(const juce::KeyPress& key)
{
    // JUCE maps the command modifier to Ctrl on Windows and Linux but to Cmd on macOS, so both are
    // asked for.
    const auto modifiers = key.getModifiers();
    return !modifiers.isShiftDown() && !modifiers.isCtrlDown() && !modifiers.isAltDown() &&
           !modifiers.isCommandDown();
}
} // namespace

KvTracksTreeViewComponentSide::KvTracksTreeViewComponentSide(KvTracksTreeViewItemSide& item)
    : m_item(item)
{
    setWantsKeyboardFocus(false);

    addAndMakeVisible(m_title_label);
    m_title_label.setInterceptsMouseClicks(false, false);
    m_title_label.setColour(juce::Label::textColourId, styleColour(2));
    m_title_label.setFont(styleFont(12));
    m_title_label.setJustificationType(juce::Justification::bottomLeft);

    addAndMakeVisible(m_duration_label);
    m_duration_label.setInterceptsMouseClicks(false, false);
    m_duration_label.setColour(juce::Label::textColourId, styleColour(2));
    m_duration_label.setFont(styleFont(14));
    m_duration_label.setJustificationType(juce::Justification::bottomRight);
    m_duration_label.setMinimumHorizontalScale(1.0f);

    addAndMakeVisible(m_effects_button);
    m_effects_button.setDrawables(styleDrawable(16), 2);
    m_effects_button.setWantsKeyboardFocus(false);
    m_effects_button.setEnabled(!m_item.isReadOnly());
    m_effects_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { showSideEffects(); });

    // The row lets clicks through to the tree but leaves them to its children; the labels opted
    // out above, so the button and the gain control are what still takes them.
    setInterceptsMouseClicks(false, true);
    readSide();
}

void KvTracksTreeViewComponentSide::readSide()
{
    // Other threads write the side under the write lock: read under the lock
    // too, by id (the row may be made after the side changed and before the
    // tree is rebuilt).
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    if (!lock.tryLock(KV::ProjectHandling::AccessType::Read))
    {
        m_read_retry.retryLater(KV_SOURCE_LOCATION, [this] { readSide(); });
        return;
    }
    auto* side = KvTracksTreeRowActions::findSide(lock.getAccess().getProjectData(), m_item.getSideId());
    if (side == nullptr)
        return;
    m_title_label.setText(side->getLabel(), juce::dontSendNotification);
    m_duration_label.setText(
        KV::Util::KvStringConverter::samplesToTimeString(side->getMetadataRefConst().m_audio_sample_count.get(), false),
        juce::dontSendNotification);
    m_effects_button.setToggleState(side->getEffectsContainerRefConst().isAnyEffectEnabledExceptGain(),
                                    juce::dontSendNotification);
    // Built while the lock is held, because it reads the side's effects; the component work below
    // needs no project data and runs after the unlock.
    m_gain_control.reset(makeSideGainControl(*side));
    lock.unlock(KV::ProjectHandling::AccessType::Read);

    addAndMakeVisible(*m_gain_control);
    m_gain_control->setWantsKeyboardFocus(false);
    m_gain_control->setEnabled(!m_item.isReadOnly());
    resized();
}

KvTracksTreeViewComponentSide::~KvTracksTreeViewComponentSide()
{
    m_effects_button.onClick = nullptr;
}

void KvTracksTreeViewComponentSide::resized()
{
    // Laid out from the right edge: duration, button, gain, and the title takes what is left. With
    // w 400, m 5, tw 60 and c 18 the duration starts at 335, the button at 247, the gain at 192,
    // and the title runs from 7 for 185 pixels.
    const float m = styleDimension(7);
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const int c = static_cast<int>(styleDimension(11) - 7.0f);
    const float tw = timeColumnWidth(m_duration_label);

    m_duration_label.setBounds(static_cast<int>(w - tw - m), static_cast<int>(h - static_cast<float>(c) - 3.0f - m),
                               static_cast<int>(tw), c);
    const int duration_centre = m_duration_label.getY() + m_duration_label.getHeight() / 2;
    // Leaves a second column of width tw free, as a side shows no start time.
    const int button_right = static_cast<int>(static_cast<float>(m_duration_label.getX()) - tw - 2.0f * m);
    m_effects_button.setBounds(button_right - c, duration_centre - c / 2, c, c);
    const int gain_x = static_cast<int>(static_cast<float>(m_effects_button.getX()) - m) - 50;
    // The place is kept free even while the control is missing, so the title does not change its
    // width when the control arrives.
    if (m_gain_control != nullptr)
        m_gain_control->setBounds(gain_x, m_effects_button.getY(), 50, c);
    const int title_x = static_cast<int>(m + 2.0f);
    m_title_label.setBounds(title_x, static_cast<int>(h - static_cast<float>(c) - 3.0f - m),
                            juce::jmax(0, gain_x - title_x), c);
}

void KvTracksTreeViewComponentSide::paint(juce::Graphics& g)
{
    const juce::Colour s = styleColour(2);
    const float m = styleDimension(7);
    const int mi = static_cast<int>(m);
    const int w = getWidth();
    const int h = getHeight();
    const juce::Colour mark = isEnabled() ? s : s.darker(0.4f);

    if (m_item.isSelected())
    {
        // For h 40, font height 14 and m 5 the band is 34 and is filled from 8 to 38, two pixels
        // short at both ends. The inner jmax keeps the height from going negative.
        const int band = juce::jmin(h, juce::roundToInt(m_duration_label.getFont().getHeight() + 4.0f * m));
        g.setColour(s.withAlpha(0.2f));
        g.fillRect(mi, h - band + 2, juce::jmax(0, w - 2 * mi), juce::jmax(band, 4) - 4);
    }
    if (m_item.isCurrentSide())
    {
        g.setColour(mark);
        g.fillEllipse(static_cast<float>(m_title_label.getX() + 17),
                      static_cast<float>(m_title_label.getBottom()) - m_title_label.getFont().getHeight() / 2.0f - 2.5f,
                      4.0f, 4.0f);
    }
    g.setColour(mark);
    g.fillRect(mi, static_cast<int>(static_cast<float>(h) - m), juce::jmax(0, w - 2 * mi), 1);
}

bool KvTracksTreeViewComponentSide::keyPressed(const juce::KeyPress& key)
{
    if (!m_item.isSelected() || key.getKeyCode() != juce::KeyPress::returnKey || !hasNoModifier(key))
        return false;
    KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventSwitchCurrentSide>(m_item.getSideIndex());
    return true;
}

// Copies the label and the effects under the read lock and opens the dialog after the lock's scope
// has ended, so that the project is not locked while the dialog is set up. When busy, the whole
// method runs again later and the click is not lost.
void KvTracksTreeViewComponentSide::showSideEffects()
{
    juce::String label;
    std::shared_ptr<KV::Data::KvAudioEffectsContainer> clone;
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        if (!lock.tryLock(KV::ProjectHandling::AccessType::Read))
        {
            m_effects_retry.retryLater(KV_SOURCE_LOCATION, [this] { showSideEffects(); });
            return;
        }
        const auto* side = KvTracksTreeRowActions::findSide(lock.getAccess().getProjectData(), m_item.getSideId());
        if (side == nullptr)
            return;
        label = side->getLabel();
        clone = side->getEffectsContainerRefConst().clone();
    }
    const auto heading = KV::Resources::translateAndReplace(KV::Resources::TextIdDialogEffectsSide, {"Label", label});
    // The last argument tells a side (true) from a track (false).
    KvTracksTreeRowActions::showEffectsDialog(heading, clone, m_item.getSideId(), true);
}
} // namespace KV::UI
