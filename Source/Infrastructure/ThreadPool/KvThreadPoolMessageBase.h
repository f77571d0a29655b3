/*
 * Defines the ids and the common base of the messages sent to the thread pool. Messages travel as
 * shared pointers to this base, so a queue can hold and describe them without knowing their
 * payloads, while the derived types supply description and flags.
 */
#pragma once

#include "Utilities/KvEnumNames.h"

#include <cstdint>
#include <memory>
#include <string>

namespace KV::ThreadPool
{
// Each entry pairs a name with an explicit number, so a new entry does not shift the values of the
// others.
#define KV_THREAD_POOL_MESSAGE_ID_LIST(X)                                                        \
    X(MessageIdNotSet, 0)                                                                        \
    X(AddJobNoParam, 1)                                                                          \
    X(AddJobWithParam, 2)                                                                        \
    X(StartJob, 3)                                                                               \
    X(JobFinished, 4)                                                                            \
    X(AllJobsFinished, 5)                                                                        \
    X(CancelAllJobsInGroup, 6)                                                                   \
    X(CancelAllJobs, 7)

// The thread pool's own message family; never delivered through the
// application's message handler.
KV_ENUM_CLASS(KvMessageId, std::int32_t, KV_THREAD_POOL_MESSAGE_ID_LIST)

class KvMessageBase
{
public:
    using Flags = std::uint32_t;

    explicit KvMessageBase(KvMessageId id) : m_message_id(id) {}
    virtual ~KvMessageBase() = default;

    virtual std::string describe() const = 0;
    // True when every bit of the given set is present in the message's flags.
    virtual bool isFlagSet(Flags flags) const = 0;

    KvMessageId getMessageId() const { return m_message_id; }

private:
    // Fixed at construction, so a message shared between threads can be asked for its id without a
    // lock.
    const KvMessageId m_message_id;
};

using MessagePtr = std::shared_ptr<KvMessageBase>;
} // namespace KV::ThreadPool
