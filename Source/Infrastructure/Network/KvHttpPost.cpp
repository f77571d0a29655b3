/*
 * Sends one POST and reads the reply under two limits, a size cap and a deadline. A second thread
 * cancels the stream when the time is up, which ends a blocked connect or read on the calling
 * thread. The address check is separate; send() does not call it.
 */
#include "Infrastructure/Network/KvHttpPost.h"

#include "Utilities/FinalAction.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace KV::Util
{
KvHttpPost::Reply KvHttpPost::send(const juce::URL& url, int timeout_ms, std::size_t max_reply_bytes)
{
    Reply reply;
    juce::WebInputStream stream(url, true);
    stream.withConnectionTimeout(timeout_ms).withNumRedirectsToFollow(0);

    std::mutex mutex;
    std::condition_variable finished_condition;
    bool finished = false;
    // The predicate ignores spurious wake-ups, and a finished exchange ends the wait early without
    // a cancel.
    std::thread deadline_watch([&] {
        std::unique_lock lock(mutex);
        if (!finished_condition.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return finished; }))
            stream.cancel();
    });
    // Runs on every way out, before the stream, mutex and condition are destroyed. Destroying a
    // thread that was not joined would end the program.
    const auto stop_watch = Orlisk::Lib::Util::finally([&] {
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        finished_condition.notify_all();
        deadline_watch.join();
    });

    if (!stream.connect(nullptr))
    {
        reply.refused = true;
        return reply;
    }
    reply.status = stream.getStatusCode();
    // One byte at a time, so that the size cap and the deadline hold whatever
    // the server announces.
    char byte = 0;
    while (!stream.isExhausted() && stream.read(&byte, 1) == 1)
    {
        // With a cap of 4, a 4-byte body passes; a fifth byte is dropped and marks the reply
        // refused.
        if (reply.body.size() >= max_reply_bytes)
        {
            reply.refused = true;
            break;
        }
        reply.body.push_back(byte);
    }
    // Stopping before the end of the stream also counts as refused; the bytes read so far stay in
    // the body.
    reply.refused = reply.refused || stream.isError() || !stream.isExhausted();
    return reply;
}

bool KvHttpPost::isSecureOrLoopback(const juce::String& address)
{
    const juce::URL url(address);
    const juce::String scheme = address.upToFirstOccurrenceOf("://", false, false).toLowerCase();
    if (scheme == "https")
        return url.getDomain().isNotEmpty();
    if (scheme != "http")
        return false;
    // The host without a port; "[::1]" keeps its brackets in the address.
    juce::String host = address.fromFirstOccurrenceOf("://", false, false);
    if (const int end = host.indexOfAnyOf("/?#\\"); end >= 0)
        host = host.substring(0, end);
    // Drops user details: "user@localhost:8080" becomes "localhost:8080", and the port goes below.
    // The path was cut first, so an "@" in it has no effect.
    host = host.fromLastOccurrenceOf("@", false, false);
    if (host.startsWith("["))
        host = host.upToFirstOccurrenceOf("]", true, false);
    else
        host = host.upToFirstOccurrenceOf(":", false, false);
    return host == "127.0.0.1" || host.equalsIgnoreCase("localhost") || host == "[::1]";
}
} // namespace KV::Util
