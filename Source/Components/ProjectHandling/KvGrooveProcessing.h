#pragma once

#include "Components/ProjectHandling/KvIProjectState.h"
#include "Infrastructure/StateMachine/KvEvent.h"
#include "Infrastructure/StateMachine/KvEventGenerateGroove.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "SignalProcessing/Layout/Handler/KvGrooveProcessingHandler.h"

#include <atomic>
#include <memory>

namespace KV::ProjectHandling
{
// Starts the groove computation of all sides and answers its end with the
// project state flags and the event that leaves groove processing; clears
// all computed groove data on a job of its own when a run did not succeed or
// a clear is asked for. Runs on the state-machine thread.
class KvGrooveProcessing
{
public:
    KvGrooveProcessing();

    KvGrooveProcessing(const KvGrooveProcessing&) = delete;
    KvGrooveProcessing& operator=(const KvGrooveProcessing&) = delete;

    void handleEventGenerateGroove(const KV::StateMachine::KvEventGenerateGroove::SharedPtr& event);
    void handleEventClearGroove();
    void handleEventCancelGrooveProcessing();

    // Returns at once; the end arrives through the handler's finish callback.
    void generateGroove(KV::StateMachine::KvEventGenerateGroove::SourceOfGenerateGroove source);
    // Clears every side's groove, analysis, preview, issues and used capacity,
    // then posts the event (GrooveProcessingDidFinish or GrooveProcessingDidCancel).
    void clearGroove(StateMachineClient::EventId event_to_post);
    // The clear job's body; the state-machine thread holds the write lock for it.
    void clearGrooveJobCallback(KV::ThreadPool::KvJobControlObject& job_control);

private:
    void grooveFinished(KV::SignalProcessing::KvGrooveProcessingHandler::FinishState state,
                        KV::StateMachine::KvEventGenerateGroove::SourceOfGenerateGroove source);
    // Adds the clear job and waits until it has ended (also when the pool refused it).
    void runClearJob();

    KV::ThreadPool::KvIThreadPool* m_thread_pool;
    KvIProjectState* m_project_state;
    KV::SignalProcessing::KvGrooveProcessingHandler m_groove_processing_handler;
};
} // namespace KV::ProjectHandling
