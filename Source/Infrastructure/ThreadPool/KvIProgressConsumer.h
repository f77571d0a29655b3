#pragma once

#include "Infrastructure/ThreadPool/KvThreadPoolDefinitions.h"

#include <JuceHeader.h>

namespace KV::ThreadPool
{
// Receives the progress of a job group: its start, every percentage update
// (with the name of one running job) and its end.
class KvIProgressConsumer
{
public:
    virtual ~KvIProgressConsumer() = default;

    virtual void start(KvJobGroupId group_id) = 0;
    virtual void progressUpdate(double progress, juce::String text) = 0;
    virtual void stop() = 0;
};
} // namespace KV::ThreadPool
