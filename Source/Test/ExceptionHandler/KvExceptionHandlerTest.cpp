/*
 * Turns two test messages into deliberate faults on two kinds of thread. The main-thread handler
 * generates the fault inside the message callback itself. The pool handler stores the kind in the
 * shared atomic, adds a job and starts it; the job reads the kind back and generates the fault on
 * its worker.
 */
#include "Test/ExceptionHandler/KvExceptionHandlerTest.h"

#include <JuceHeader.h>

#include "ExceptionHandling/ErrorGenerator.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessagePosting.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessages.h"
#include "Logging/KvLog.h"
#include "Utilities/KvEnumNames.h"

namespace KV::Test
{
KvExceptionHandlerTest::KvExceptionHandlerTest()
{
    using KV::Messaging::KvMessageHandler;
    KvMessageHandler::registerMessageCallback(this, &KvExceptionHandlerTest::handleMessageTestExceptionHandlerMainThread);
    KvMessageHandler::registerMessageCallback(this, &KvExceptionHandlerTest::handleMessageTestExceptionHandlerPoolThread);
}

KvExceptionHandlerTest::~KvExceptionHandlerTest()
{
    // Called here, in the derived destructor, so that listening ends while the member the pool
    // handler writes to still exists.
    stopListening();
}

void KvExceptionHandlerTest::handleMessageTestExceptionHandlerMainThread(MessageMainThread& message)
{
    const ErrorType type = message.getPayload().get<0>();
    KV_LOG(Debug, Test,
           "Entered KvExceptionHandlerTest::handleMessageTestExceptionHandlerMainThread(). Error type:"
               << std::string(KV::Enum::name(type)));
    Orlisk::Lib::ExceptionHandling::ErrorGenerator().generate(type);
    KV_LOG(Debug, Test, "Leaving KvExceptionHandlerTest::handleMessageTestExceptionHandlerMainThread()");
}

void KvExceptionHandlerTest::handleMessageTestExceptionHandlerPoolThread(MessagePoolThread& message)
{
    using namespace KV::ThreadPool;
    // Stored before the job is posted, because the job gets no parameter and takes the kind from
    // here.
    m_error_type = message.getPayload().get<0>();
    const KvJobId job_id; // a new random id
    postThreadPoolMessage(KvTPMessageAddJobNoParam::create(KvMessagePayloadAddThreadPoolJobNoParams(
        "ExceptionHandlerTest", job_id, KvJobGroupId::StandAlone,
        [this](KvJobControlObject& job) { runPoolThreadJob(job); })));
    // Adding and starting are separate messages tied together by the job id, so the add has to be
    // posted first.
    postStartThreadPoolJob(job_id);
}

void KvExceptionHandlerTest::runPoolThreadJob(KV::ThreadPool::KvJobControlObject&)
{
    const ErrorType type = m_error_type.load();
    KV_LOG(Debug, Test,
           "Entered KvExceptionHandlerTest::handleMessageTestExceptionHandlerPoolThread(). Error type:"
               << std::string(KV::Enum::name(type)));
    Orlisk::Lib::ExceptionHandling::ErrorGenerator().generate(type);
}
} // namespace KV::Test
