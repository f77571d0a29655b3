#pragma once

#include <JuceHeader.h>

#include <cstddef>
#include <string>

namespace KV::Util
{
// One HTTP POST with the URL's parameters (and files) in the body. No redirect
// is followed; certificates and host names are checked by the transport. The
// whole exchange ends by the deadline, however slowly the server sends, so a
// stalled server never holds up the caller (or quitting) for longer.
class KvHttpPost
{
public:
    struct Reply
    {
        // 0 when no connection was made.
        int status = 0;
        // At most the cap's bytes of the body.
        std::string body;
        // The body was cut at the cap, the transfer failed or did not finish in time.
        bool refused = false;
    };

    static Reply send(const juce::URL& url, int timeout_ms, std::size_t max_reply_bytes);

    // An address that may carry personal data: https, or plain http to this
    // machine only (local test servers).
    static bool isSecureOrLoopback(const juce::String& address);
};
} // namespace KV::Util
