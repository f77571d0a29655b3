#pragma once

#include <atomic>

#include "ExceptionHandling/ErrorType.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"

namespace KV::ThreadPool
{
class KvJobControlObject;
}

namespace KV::Test
{
// Provokes the fault a message asks for, to check the crash handling by
// hand: TestExceptionHandlerMainThread (48) on the message thread,
// TestExceptionHandlerPoolThread (49) in a job on a worker thread of the
// pool. Every kind ends the process; a value outside the kinds is reported
// as a standard exception and the process goes on. Only developer builds
// create one; it needs the message handler and the pool for its whole life.
class KvExceptionHandlerTest : public KV::Messaging::KvMessageListener<KvExceptionHandlerTest>
{
public:
    using ErrorType = Orlisk::Lib::ExceptionHandling::ErrorType;
    using Payload = KV::Messaging::KvMessagePayloadParameterTemplate<ErrorType>;
    using MessageMainThread = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::TestExceptionHandlerMainThread, Payload>;
    using MessagePoolThread = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::TestExceptionHandlerPoolThread, Payload>;

    KvExceptionHandlerTest();
    ~KvExceptionHandlerTest() override;

    void handleMessageTestExceptionHandlerMainThread(MessageMainThread& message);
    void handleMessageTestExceptionHandlerPoolThread(MessagePoolThread& message);
    // The pool job: faults with the kind the last message 49 gave.
    void runPoolThreadJob(KV::ThreadPool::KvJobControlObject& job);

private:
    std::atomic<ErrorType> m_error_type{ErrorType::AccessViolation};
};
} // namespace KV::Test
