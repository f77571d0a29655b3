/*
 * Keeps the counts that decide whether changes are propagated: one atomic count for the whole
 * application and one for each thread. Disabling adds one, enabling takes one off, and propagation
 * is on only while both counts seen by the calling thread are zero. A scoped object pairs the two
 * steps through its constructor and destructor, so a per-thread one must end on the thread that
 * made it.
 */
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"

#include <atomic>

#include "Utilities/KvAssertionControl.h"

namespace KV::Data
{
namespace
{
// Open application-wide inhibitions: each user's disable is undone only by
// its own enable, whoever else disables meanwhile. Read by every
// dispatching thread.
std::atomic<std::int32_t> s_application_wide_count{0};
// Each thread's own count; no other thread reads or writes it.
thread_local std::int32_t t_inhibition_count = 0;
} // namespace

KvProjectDataChangePropagationInhibitor::KvProjectDataChangePropagationInhibitor(InhibitionType inhibition_type,
                                                                                 std::int32_t start_mode)
    : m_inhibition_type(inhibition_type), m_start_mode(start_mode)
{
    if (m_start_mode == StartAtOnce)
    {
        enableChangePropagation(false, m_inhibition_type);
        m_inhibiting = true;
    }
}

KvProjectDataChangePropagationInhibitor::~KvProjectDataChangePropagationInhibitor()
{
    // With any other start mode the constructor counted nothing, so nothing is taken off here.
    if (m_start_mode == StartAtOnce || m_inhibiting)
        enableChangePropagation(true, m_inhibition_type);
}

void KvProjectDataChangePropagationInhibitor::enableChangePropagation(bool enable, InhibitionType inhibition_type)
{
    switch (inhibition_type)
    {
    case InhibitionType::ApplicationWide:
        if (!enable)
        {
            ++s_application_wide_count;
            return;
        }
        // An enable without its disable leaves the count at zero.
        {
            std::int32_t count = s_application_wide_count.load();
            // A failed exchange reloads count, so the test against zero is repeated with the fresh
            // value. With the count at 2 and two threads enabling, one swaps 2 for 1, the other
            // fails, reads 1 and swaps it for 0. A successful exchange leaves count positive, so
            // zero below means nothing was taken off.
            while (count > 0 && !s_application_wide_count.compare_exchange_weak(count, count - 1))
            {
            }
            if (count <= 0)
                KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION, "s_application_wide_count > 0");
        }
        return;
    case InhibitionType::CurrentThread:
        t_inhibition_count += enable ? -1 : 1;
        if (t_inhibition_count < 0)
            KV::Util::KvAssertionControl::checkFailed(
                KV_SOURCE_LOCATION, "m_change_propagation_inhibition_map[std::this_thread::get_id()] >= 0");
        return;
    }
    KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION, "!\"Unknown inhibition_type\"");
}

bool KvProjectDataChangePropagationInhibitor::isChangePropagationEnabled()
{
    if (s_application_wide_count.load() > 0)
        return false;
    return t_inhibition_count == 0;
}

std::int32_t KvProjectDataChangePropagationInhibitor::getApplicationWideInhibitionCount()
{
    return s_application_wide_count.load();
}

std::int32_t KvProjectDataChangePropagationInhibitor::getCurrentThreadInhibitionCount()
{
    return t_inhibition_count;
}
} // namespace KV::Data
