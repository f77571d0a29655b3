#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace KV::Lifecycle
{
// One running instance per user. The first start holds an flock()ed file in
// a private folder of the user's runtime directory and listens on a Unix
// socket beside it; a later start of the same user finds the lock taken and
// hands its arguments over that socket. The listener accepts only peers of
// its own user and bounded messages.
class KvSingleInstance
{
public:
    using ArgumentsReceiver = std::function<void(const std::vector<std::string>& arguments)>;

    // The largest argument list a second start may send.
    static constexpr std::size_t max_message_bytes = 64 * 1024;

    // $XDG_RUNTIME_DIR/kelvane, else the user's cache folder; created private.
    static juce::File getDefaultFolder();

    explicit KvSingleInstance(juce::File folder);
    ~KvSingleInstance();
    KvSingleInstance(const KvSingleInstance&) = delete;
    KvSingleInstance& operator=(const KvSingleInstance&) = delete;

    // Takes the lock; true when this process is the first instance. False
    // also when the folder cannot be made safe (then nothing is forwarded).
    bool acquire();
    bool isFirstInstance() const noexcept { return m_lock_fd >= 0; }
    bool isFolderUsable() const noexcept { return m_folder_usable; }

    // First instance: receives forwarded argument lists on a thread of its
    // own until this object goes.
    void startListening(ArgumentsReceiver receiver);

    // Later start: sends the arguments; true when the first instance took them.
    bool forwardArguments(const std::vector<std::string>& arguments) const;

    // The wire form: each argument followed by a zero byte.
    static std::string encode(const std::vector<std::string>& arguments);
    static std::vector<std::string> decode(const std::string& message);

private:
    void listen();
    void serveConnection(int connection);
    juce::File socketFile() const { return m_folder.getChildFile("instance.socket"); }

    juce::File m_folder;
    bool m_folder_usable = false;
    int m_lock_fd = -1;
    int m_listen_fd = -1;
    int m_wake_pipe[2] = {-1, -1};
    std::thread m_listener;
    ArgumentsReceiver m_receiver;
};
} // namespace KV::Lifecycle
