/*
 * Draws the record, its groove picture and the tone arm, turned to match the playhead. Project
 * settings give the turn per sample and the record size; update() combines these with the playhead
 * into two angles, and paint() works from the stored values without taking a lock. The picture
 * comes from the render component: loading and requesting it starts on a state entry, a resize or
 * changed analysis parameters, and a finished message later sets m_groove_rendered. Until then
 * paint() shows a plain record with the arm parked. Work that finds the project busy is skipped or
 * retried, not waited for.
 */
#include "UserInterface/Sections/Record/KvRecordSection.h"

#include <cmath>
#include <limits>

#include "Components/AudioController/KvIAudioController.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
using KV::ProjectHandling::ProjectStateFlags;
using StateMachineClient::StateId;

namespace
{
// The pictures are laid out on a canvas 590 units high.
constexpr float record_canvas = 590.0f;
constexpr float pi_quarter = 0.7853982f;
constexpr float two_pi = 6.2831855f;
constexpr float arm_angle_at_centre = 1.0210176f;
// Divisor for the arm's angle, in the unit of average_radius. 2 * asin(r / 414) is the apex angle
// of a triangle with two sides of 207 and a base of r.
constexpr float arm_reach = 414.0f;
// 44.1 kHz at 33 1/3 rpm, until the project says otherwise.
constexpr double default_samples_per_revolution = 79380.0;
} // namespace

// Starts with values that can be painted at once: a turn of 2 pi / 79380, about 0.0000792 radians
// per sample, and a NaN diameter, for which recordDrawableId() falls through to its last picture.
KvRecordSection::KvRecordSection(RenderComponent& render_component)
    : m_render_component(render_component),
      m_groove_image(juce::Image::ARGB, 200, 200, true),
      m_radians_per_sample(static_cast<float>(juce::MathConstants<double>::twoPi / default_samples_per_revolution)),
      m_lead_in_start_diameter(std::numeric_limits<float>::quiet_NaN())
{
    m_audio_controller = InterfaceManager().getInterface<KvIAudioController>();
    m_project_state = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
    KV::Messaging::KvMessageHandler::registerMessageCallback(this,
                                                             &KvRecordSection::handleMessageGrooveRenderingFinished);
    KV::Messaging::KvMessageHandler::registerMessageCallback(this,
                                                             &KvRecordSection::handleMessageLayoutSettingsChanged);
    KV::Messaging::KvMessageHandler::registerMessageCallback(this,
                                                             &KvRecordSection::handleMessageProjectStateFlagsChanged);
    addAndMakeVisible(m_side_info_label);
    // Opaque means nothing behind is painted, so paint() must cover the whole area, which its
    // fillAll() does.
    setOpaque(true);
    addAndMakeVisible(m_groove_warning);
    m_groove_warning.setVisible(false);
    // Sound values before the first state entry; a busy lock keeps the defaults.
    readGrooveLayout();
    // Needs the diameter read just above, since that selects the picture whose colour is sampled.
    matchLabelText();
    registerForNotifications();
}

KvRecordSection::~KvRecordSection()
{
    // Deliveries end while the members they use still exist.
    unregisterFromNotifications();
    stopListening();
}

// Reads the turn per sample and the lead-in diameter from the project settings. False means that
// another holder has the lock and both values are unchanged.
bool KvRecordSection::readGrooveLayout()
{
    // A second lock on a thread that holds one would be refused.
    const AccessType held = KvProjectDataLock::getThreadAccessType();
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    // Locks only if this thread holds nothing yet; otherwise the access it already has is used
    // below.
    if (held == AccessType::Unknown && !lock.tryLock(AccessType::Read))
        return false;
    const auto access = held != AccessType::Unknown ? KvProjectDataLock::getAccessWithoutLocking(held) : lock.getAccess();
    const auto& layout = access.getProjectSettingsConst().m_layout_settings;
    // Rounded to whole samples: 44100 Hz at 1.8 s per revolution gives 79380, 48000 Hz gives
    // 86400.
    const double samples_per_revolution =
        std::nearbyint(KV::Audio::KvSampleRateHandler::getSampleRate() * layout.getSecondsPerRevolution());
    // An unset rate (-1) gives no revolution: the last step stays.
    if (samples_per_revolution > 0.0)
        m_radians_per_sample = static_cast<float>(juce::MathConstants<double>::twoPi / samples_per_revolution);
    m_lead_in_start_diameter = static_cast<float>(layout.m_record_settings.m_lead_in_start_diameter.get().value());
    return true;
}

void KvRecordSection::updateGrooveLayout()
{
    if (!readGrooveLayout())
    {
        // The retry also calls update(), because the caller's own repaint went ahead with the old
        // values. If the project is still busy then, this method queues itself once more.
        m_busy_retry.retryLater(KV_SOURCE_LOCATION, [this] {
            updateGrooveLayout();
            update();
        });
        return;
    }
    matchLabelText();
}

// Gives the side label the colour of the record's own label, read from one pixel of the current
// picture, so the text matches it. Call it after each change of the diameter.
void KvRecordSection::matchLabelText()
{
    // Every record picture has its label a tenth of its width right of the
    // centre, clear of the spindle hole and the ring.
    const auto* picture = dynamic_cast<const juce::DrawableImage*>(
        styleDrawable(recordDrawableId(m_lead_in_start_diameter)).get());
    // A missing picture, or one that is not a bitmap, has no pixel to read: the colour stays.
    if (picture == nullptr)
        return;
    const juce::Image& image = picture->getImage();
    // In a picture 600 pixels wide this reads x = 300 + 60 = 360, at half the height.
    m_side_info_label.setLabelColour(image.getPixelAt(image.getWidth() / 2 + image.getWidth() / 10,
                                                      image.getHeight() / 2));
}

// Turns the playhead into the disc and arm angles, then asks for a repaint. When the lock is
// refused it returns at once and the last angles stay until the next call.
void KvRecordSection::update()
{
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Read))
        return;
    const auto access = lock.getAccess();
    const auto& side = access.getCurrentSideConst();
    const auto& records = side.getAnalysisBufferRefConst();
    const int count = records.size();
    // A side out of memory (leaving for the side that comes back) keeps its
    // picture where it stands: its file is never read here.
    if (count > 0 && side.isGrooveDataInMemory())
    {
        // The playhead counts from the start of the audio, the groove from its own start, so the
        // offset is added.
        const int position = m_audio_controller->getPlayheadPosition() + side.getGrooveBufferRefConst().audio_start_sample;
        // A quarter turn is the angle at position 0, as pi_quarter is 45 degrees: sample 0 gives
        // 0.785, and at 79380 samples per turn sample 19845 gives 2.356. The remainder keeps the
        // angle within one turn.
        m_disc_angle = std::fmod(static_cast<float>(position) * m_radians_per_sample + pi_quarter, two_pi);
        // Groove samples per record; below 1 (rate unset or too low) the arm stays.
        const int block = static_cast<int>(KV::Audio::KvSampleRateHandler::getSampleRate() / 1000.0);
        if (block > 0)
        {
            // At 44100 Hz a block is 44 samples, so position 88000 falls in record 2000. Positions
            // before the first or past the last record use that end record.
            const int index = juce::jlimit(0, count - 1, position / block);
            const float radius = records.getReference(index).average_radius;
            // The arm swings outwards as the radius grows: radius 0 gives 1.021 radians, radius
            // 100 gives 1.021 - 0.488 = 0.533.
            const float angle = arm_angle_at_centre - 2.0f * std::asin(radius / arm_reach);
            // A radius beyond arm_reach makes asin() return NaN; the arm then keeps its last
            // angle.
            if (std::isfinite(angle))
                m_tone_arm_angle = angle;
        }
    }
    // On the message thread (the playhead timer, messages delivered while
    // the loop quits) the repaint needs no task.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        repaint();
        return;
    }
    // The section may be deleted before the task runs; the safe pointer is then null and the
    // repaint is dropped.
    juce::Component::SafePointer<KvRecordSection> section(this);
    KV::Threading::KvMainThreadTask::TaskData task(KV_SOURCE_LOCATION,
                                                  KV::Threading::NonBlocking | KV::Threading::ForceAsync,
                                                  [section]
                                                  {
                                                      if (auto* self = section.getComponent())
                                                          self->repaint();
                                                  });
    // The read lock is held until this method returns, so a call that waited for the message
    // thread would hold it all that time.
    KV::Threading::KvMainThreadTask::call(task, KV_SOURCE_LOCATION,
                                          KV::Threading::NonBlocking | KV::Threading::ForceAsync);
}

// Picks the record picture by lead-in diameter. The limits belong to the larger size: 173 gives 48
// and 248 gives 47. NaN fails both comparisons and gives 47 as well.
int KvRecordSection::recordDrawableId(float lead_in_start_diameter)
{
    if (lead_in_start_diameter < 173.0f)
        return 49;
    if (lead_in_start_diameter < 248.0f)
        return 48;
    return 47;
}

juce::Rectangle<float> KvRecordSection::getToneArmBounds() const
{
    // Clearing the lowest bit makes the size even, 591 becoming 590; paint() and
    // requestGroovePicture() do the same, so arm, disc and picture share one scale.
    const float size = static_cast<float>(getHeight() & ~1);
    // At size 590 the arm is 128 x 480 at x = 549; at 400 it is 87 x 325 at x = 372.
    return {std::round(549.0f * size / record_canvas), 0.0f, std::round(128.0f * size / record_canvas),
            std::round(480.0f * size / record_canvas)};
}

// The point the arm turns about: the middle of its width and about 21 % down its height. At size
// 590 that is 549 + 64 = 613 across and 101 down.
juce::Point<float> KvRecordSection::getToneArmPivot() const
{
    const auto arm = getToneArmBounds();
    return {arm.getX() + arm.getWidth() / 2.0f, arm.getHeight() * 0.21041666f};
}

void KvRecordSection::paint(juce::Graphics& g)
{
    const float size = static_cast<float>(getHeight() & ~1);
    const juce::Rectangle<float> disc(0.0f, 0.0f, size, size);
    const auto& record = styleDrawable(recordDrawableId(m_lead_in_start_diameter));
    const auto& arm = styleDrawable(46);
    const auto arm_bounds = getToneArmBounds();
    const auto pivot = getToneArmPivot();

    g.fillAll(styleColour(4));
    if (m_groove_rendered)
    {
        {
            // The disc's rotation must end with this block, or the arm would turn with it.
            juce::Graphics::ScopedSaveState state(g);
            g.addTransform(juce::AffineTransform::rotation(m_disc_angle, size / 2.0f, size / 2.0f));
            if (record != nullptr)
                record->drawWithin(g, disc, juce::RectanglePlacement::fillDestination, 1.0f);
            // Stretched to the disc, so after a resize the old picture still fills it until the
            // new one is rendered.
            g.drawImage(m_groove_image, disc, juce::RectanglePlacement::stretchToFit, false);
        }
        {
            juce::Graphics::ScopedSaveState state(g);
            g.addTransform(juce::AffineTransform::rotation(m_tone_arm_angle, pivot.x, pivot.y));
            if (arm != nullptr)
                arm->drawWithin(g, arm_bounds, juce::RectanglePlacement::fillDestination, 1.0f);
        }
        if (hasKeyboardFocus(true))
        {
            g.setColour(styleColour(1).withAlpha(0.1f));
            g.drawEllipse(disc.reduced(6.0f), 1.0f);
        }
        return;
    }
    if (record != nullptr)
        record->drawWithin(g, disc, juce::RectanglePlacement::fillDestination, 1.0f);
    // Nothing is drawn after the parked arm, so this rotation needs no saved state.
    g.addTransform(juce::AffineTransform::rotation(parked_arm_angle, pivot.x, pivot.y));
    if (arm != nullptr)
        arm->drawWithin(g, arm_bounds, juce::RectanglePlacement::fillDestination, 1.0f);
}

// The focus ring in paint() counts focus in child components too, so a focus change among them
// calls for a repaint.
void KvRecordSection::focusOfChildComponentChanged(FocusChangeType)
{
    repaint();
}

// Asks for a picture and returns; m_groove_rendered is set when the finished message arrives, not
// here.
void KvRecordSection::requestGroovePicture()
{
    // The disc's even size: the picture is drawn 1:1, and no row or column of
    // pixel centres runs through the disc centre, where the GL line rules
    // leave a one-pixel seam along the turns' vertical stretches.
    const int size = getHeight() & ~1;
    m_render_component.renderToImage(&m_groove_image, size, size);
}

// The disc is a square at the left edge, as wide as the section is high, so both insets of the
// centred label come from the height: at 590 the label is 165 and the inset 212.5.
void KvRecordSection::resized()
{
    const int height = getHeight();
    const int label_size = static_cast<int>(static_cast<float>(height) * 0.28f);
    const float inset = static_cast<float>(height - label_size) * 0.5f;
    m_side_info_label.setSize(label_size, label_size);
    KvLayout::relative(this, m_side_info_label, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, inset, inset);
    // With no picture on show there is nothing to redraw at the new size; a later reload uses the
    // height of that time.
    if (m_groove_rendered)
        requestGroovePicture();
    const float gap = styleDimension(6);
    m_groove_warning.setSize(80, 80);
    KvLayout::relative(this, m_groove_warning, KvLayout::AlignRightEdge | KvLayout::AlignBottomEdge, gap, gap);
}

// Reloads the picture when the analysis parameters change. May be called on any thread; off the
// message thread the reload is posted there.
void KvRecordSection::projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification)
{
    if (!notification || notification->getDomain() != KV::Data::KvNotificationDomain::ProjectState
        || !notification->containsItem(KV::Data::ItemId::AnalysisParameter))
        return;
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        reloadGroovePicture();
        return;
    }
    // The renderer is driven from the message thread only.
    juce::Component::SafePointer<KvRecordSection> section(this);
    KV::Threading::KvMainThreadTask::callNonBlocking(KV_SOURCE_LOCATION,
                                                     [section]
                                                     {
                                                         if (auto* self = section.getComponent())
                                                             self->reloadGroovePicture();
                                                     });
}

void KvRecordSection::reloadGroovePicture()
{
    // Data first, then the request, so the picture is made from the new parameters.
    m_render_component.loadData(m_project_state->getAnalysisParameter());
    requestGroovePicture();
}

// Subscribes to the one item that projectDataItemChanged() accepts; change both together.
KV::Data::KvNotificationProfile::EntryList KvRecordSection::getNotificationRegistrations()
{
    auto entry = std::make_shared<KV::Data::KvNotificationProfile::Entry>();
    entry->domain = KV::Data::KvNotificationDomain::ProjectState;
    entry->enabled_ids = {KV::Data::ItemId::AnalysisParameter};
    return {entry};
}

void KvRecordSection::StateEntry(StateId state, StateMachineClient::EventPtr event)
{
    switch (state)
    {
        case StateId::DiscLayout:
        {
            const bool has_analysis = m_project_state->hasFlags(ProjectStateFlags::HasAnalysisData);
            // The label names the new side at once: the old side's picture
            // goes with it, the new one follows when it is rendered.
            if (StateMachineClient::getEventIdOf(event) == StateMachineClient::EventId::SwitchCurrentSide)
            {
                m_groove_rendered = false;
                repaint();
            }
            if (has_analysis)
            {
                // The layout is read before the picture is requested, so that record size and turn
                // match it. No update() is needed here: the finished message brings it.
                updateGrooveLayout();
                reloadGroovePicture();
            }
            else
            {
                // Without analysis data there is no groove to show, so paint() goes back to the
                // plain record and parked arm.
                m_groove_rendered = false;
                update();
            }
            m_groove_warning.setVisible(has_analysis
                                        && m_project_state->hasFlags(ProjectStateFlags::AnalysisNeedsUpdate));
            break;
        }
        case StateId::ProjectProcessing:
        case StateId::GrooveProcessing:
        case StateId::TracksProcessing: break;
        default: KV_ASSERT(!"Unknown StateEvent id in switch case"); break;
    }
}

void KvRecordSection::handleMessageGrooveRenderingFinished(const GrooveRenderingFinishedMessage&)
{
    // Set before update(), whose repaint then shows the picture at the current angles.
    m_groove_rendered = true;
    update();
}

void KvRecordSection::handleMessageLayoutSettingsChanged(const LayoutSettingsChangedMessage&)
{
    // With groove data present the disc keeps the layout last read; it is read again when
    // DiscLayout is entered with analysis data.
    if (m_project_state->hasFlags(ProjectStateFlags::HasGrooveData))
        return;
    updateGrooveLayout();
    update();
}

void KvRecordSection::handleMessageProjectStateFlagsChanged(const ProjectStateFlagsChangedMessage&)
{
    m_groove_warning.setVisible(m_project_state->hasFlags(ProjectStateFlags::GrooveNeedsUpdate));
}
} // namespace KV::UI
