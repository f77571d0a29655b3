#pragma once

#include "Infrastructure/ThreadPool/KvThreadPoolMessageBase.h"
#include "Infrastructure/Threading/KvApplicationThread.h"

namespace KV::ThreadPool
{
// The queue of the thread that hands pool messages to the pool one at a time.
class KvIThreadPoolMessageThread : public KV::Threading::KvApplicationThread
{
public:
    ~KvIThreadPoolMessageThread() override = default;

    virtual void queueMessage(MessagePtr message) = 0;
};
} // namespace KV::ThreadPool
