#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadSettingsChanged.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Sections/Record/KvGrooveWarning.h"
#include "UserInterface/Sections/Record/KvSideInfoLabel.h"
#include "UserInterface/Sections/Record/RenderComponent.h"
#include "UserInterface/Common/KvBusyProjectRetry.h"

class KvIAudioController;

namespace KV::ProjectHandling
{
class KvIProjectState;
}

namespace KV::UI
{
// The disc view: the current side as a record seen from above, its groove
// picture turning with playback under a tone arm, the side's details on the
// centre label and a warning while the groove is out of date. Message thread
// only, apart from the analysis-parameter notification.
class KvRecordSection : public juce::Component,
                        public KvUIComponent,
                        public KV::StateMachine::KvIStateMachineListener,
                        public KV::Messaging::KvMessageListener<KvRecordSection>,
                        public KV::Data::KvProjectDataChangeNotificationClient<KvRecordSection>
{
public:
    using GrooveRenderingFinishedMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::GrooveRenderingFinished,
                                 KV::Messaging::KvMessageEmptyPayload>;
    using LayoutSettingsChangedMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::LayoutSettingsChanged,
                                 KV::Messaging::KvMessagePayloadSettingsChanged>;
    using ProjectStateFlagsChangedMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectStateFlagsChanged,
                                 KV::Messaging::KvMessageEmptyPayload>;

    // The tone arm's rest position, radians.
    static constexpr float parked_arm_angle = 0.0314159f;

    explicit KvRecordSection(RenderComponent& render_component);
    ~KvRecordSection() override;

    KvRecordSection(const KvRecordSection&) = delete;
    KvRecordSection& operator=(const KvRecordSection&) = delete;

    // Disc and arm angles from the play position; the repaint is queued.
    void update();
    // Rotation per groove sample and the lead-in diameter from the settings;
    // while the project data are busy, read again a moment later.
    void updateGrooveLayout();

    void paint(juce::Graphics& g) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    void resized() override;

    void projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification) override;
    KV::Data::KvNotificationProfile::EntryList getNotificationRegistrations() override;
    void StateEntry(StateMachineClient::StateId state,
                    StateMachineClient::EventPtr event) override;
    void StateExit(StateMachineClient::StateId,
                   StateMachineClient::EventPtr) override
    {
    }

    void handleMessageGrooveRenderingFinished(const GrooveRenderingFinishedMessage& message);
    void handleMessageLayoutSettingsChanged(const LayoutSettingsChangedMessage& message);
    void handleMessageProjectStateFlagsChanged(const ProjectStateFlagsChangedMessage& message);

    // The record picture for a lead-in start diameter (mm): 49 seven-inch,
    // 48 ten-inch, 47 twelve-inch (also for NaN).
    static int recordDrawableId(float lead_in_start_diameter);

    float getDiscAngle() const noexcept { return m_disc_angle; }
    float getToneArmAngle() const noexcept { return m_tone_arm_angle; }
    float getRadiansPerSample() const noexcept { return m_radians_per_sample; }
    float getLeadInStartDiameter() const noexcept { return m_lead_in_start_diameter; }
    bool isGrooveRendered() const noexcept { return m_groove_rendered; }
    const juce::Image& getGrooveImage() const noexcept { return m_groove_image; }
    const KvSideInfoLabel& getSideInfoLabel() const noexcept { return m_side_info_label; }
    const KvGrooveWarning& getGrooveWarning() const noexcept { return m_groove_warning; }
    // The tone-arm picture's rectangle and pivot for the section's height.
    juce::Rectangle<float> getToneArmBounds() const;
    juce::Point<float> getToneArmPivot() const;

private:
    // Reads the layout values; false when the lock was busy.
    bool readGrooveLayout();
    // The label texts in the colour that stands out on the record's label.
    void matchLabelText();
    void requestGroovePicture();
    // Vertices for the selected parameter, then a picture at the section's height.
    void reloadGroovePicture();

    KvIAudioController* m_audio_controller = nullptr;
    KV::ProjectHandling::KvIProjectState* m_project_state = nullptr;
    bool m_groove_rendered = false;
    RenderComponent& m_render_component;
    juce::Image m_groove_image;
    float m_radians_per_sample;
    float m_disc_angle = 0.0f;
    float m_tone_arm_angle = parked_arm_angle;
    float m_lead_in_start_diameter;
    // A read of the layout that found the project busy is tried again.
    KvBusyProjectRetry m_busy_retry;
    KvSideInfoLabel m_side_info_label;
    KvGrooveWarning m_groove_warning;
};
} // namespace KV::UI
