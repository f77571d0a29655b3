#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "SignalProcessing/Analysis/KvAnalysisBlock.h"
#include "UserInterface/Sections/Record/KvRecordSection.h"
#include "UserInterface/Sections/Record/RenderComponent.h"

namespace KV::Test
{
// Changes the project under a write try-lock on the message thread (the
// tests' own thread, nothing else holds it).
inline void editProject(const std::function<void(const KV::ProjectHandling::KvProjectDataAccess&)>& edit)
{
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Write));
    edit(lock.getAccess());
}

// The current side's analysis records, and where its audio starts in the groove.
inline void setSideRecords(const KV::Data::KvAnalysisBuffer& records, int audio_start_sample = 0)
{
    editProject(
        [&](const KV::ProjectHandling::KvProjectDataAccess& access)
        {
            auto& side = access.getCurrentSide();
            side.getAnalysisBufferRef() = records;
            side.getGrooveBufferRef().audio_start_sample = audio_start_sample;
        });
}

// The widths the width colours run over: the warning threshold (the
// critical end) to the basic width.
struct KvWidthRange
{
    double low = 0.0;
    double high = 0.0;
};

inline KvWidthRange widthColourRange()
{
    KvWidthRange range;
    editProject(
        [&](const KV::ProjectHandling::KvProjectDataAccess& access)
        {
            const auto& settings = access.getProjectSettingsConst();
            range.low = settings.m_analysis_settings.m_groove_width_warning_threshold.get().value();
            range.high = settings.m_layout_settings.m_groove_settings.m_basic_width.get().value();
        });
    return range;
}

inline KV::ProjectHandling::KvIProjectState& projectState()
{
    return *InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
}

// A side turning 0.5 mm inwards per revolution from 146 mm to 60 mm, one
// record per millisecond at 1.8 s per revolution; `value` gives the record's
// analysis values from its radius (the same value in all four fields).
inline KV::Data::KvAnalysisBuffer spiralRecords(const std::function<float(float radius, int index)>& value)
{
    constexpr int per_turn = 1800;
    KV::Data::KvAnalysisBuffer records;
    for (int i = 0;; ++i)
    {
        const float radius = 146.0f - 0.5f * static_cast<float>(i) / per_turn;
        if (radius < 60.0f)
            break;
        KV::Data::KvAnalysisBlock block;
        block.block_start = 44 * i;
        block.average_radius = radius;
        const float v = value(radius, i);
        block.min_width = v;
        block.max_half_width = v;
        block.min_land = v;
        block.max_velocity = v;
        records.add(block);
    }
    return records;
}

// Counts GrooveRenderingFinished while it lives.
class KvRenderFinishedCounter : public KV::Messaging::KvMessageListener<KvRenderFinishedCounter>
{
public:
    using Message = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::GrooveRenderingFinished,
                                             KV::Messaging::KvMessageEmptyPayload>;
    KvRenderFinishedCounter()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvRenderFinishedCounter::handle);
    }
    ~KvRenderFinishedCounter() override { stopListening(); }
    void handle(const Message&) { ++count; }
    int count = 0;
};

// The renderer as the main component holds it (a visible one-pixel child)
// beside the section made with it.
class KvRecordViewHolder : public juce::Component
{
public:
    explicit KvRecordViewHolder(int width, int height)
    {
        addAndMakeVisible(renderer);
        addAndMakeVisible(section);
        setSize(width, height);
    }
    void resized() override
    {
        renderer.setBounds(0, 0, 1, 1);
        section.setBounds(getLocalBounds());
    }
    KV::UI::RenderComponent renderer;
    KV::UI::KvRecordSection section{renderer};
};
} // namespace KV::Test
