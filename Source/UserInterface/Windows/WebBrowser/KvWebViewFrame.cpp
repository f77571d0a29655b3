#include "UserInterface/Windows/WebBrowser/KvWebViewFrame.h"

#include <list>

#include "Platform/BrokenPipes.h"
#include "UserInterface/Common/KvDelayedCall.h"

namespace KV::UI
{
namespace
{
using namespace std::chrono_literals;

// A reader not handing a reply over takes its wake byte at its next turn.
constexpr auto reader_end_bound = 10s;
constexpr int ended_check_ms = 10;

juce::WebBrowserComponent::Options recordWebProcessPipes()
{
    // The view talks to its web process through pipes: a web process that has
    // ended must give a failed write, not end the application.
    Orlisk::Lib::Platform::failWritesToBrokenPipes();
    KV::KvWebViewPipes::startRecording();
    return {};
}

// Frames taken down whose reader still hands a reply over, and the check
// that destroys each once its reader has ended. Never destroyed: what is
// left when the message loop has ended stays until the program ends.
struct TakenDown
{
    std::list<std::unique_ptr<KvWebViewFrame>> frames;
    KvDelayedCall check;
};

TakenDown& takenDown()
{
    static auto* const instance = new TakenDown;
    return *instance;
}
} // namespace

KvWebViewFrame::KvWebViewFrame(Owner& owner)
    : juce::WebBrowserComponent(recordWebProcessPipes()),
      m_owner(&owner),
      m_pipes(KV::KvWebViewPipes::takeRecorded()),
      m_reader_started(getNumChildComponents() > 0)
{
}

// Destroyed through takeDown() only, once the reader has ended or never ran.
KvWebViewFrame::~KvWebViewFrame() = default;

void KvWebViewFrame::letGoOfWebProcess()
{
    if (m_let_go)
        return;
    m_let_go = true;
    m_reader_handing_over = m_reader_started && m_pipes.endReader();
}

bool KvWebViewFrame::hasReaderEnded(std::chrono::milliseconds bound) const
{
    return !m_reader_started || m_pipes.waitForReaderEnd(bound);
}

void KvWebViewFrame::takeDown(std::unique_ptr<KvWebViewFrame> frame)
{
    if (frame == nullptr)
        return;
    frame->m_owner = nullptr;
    if (auto* parent = frame->getParentComponent())
        parent->removeChildComponent(frame.get());
    frame->letGoOfWebProcess();
    if (frame->hasReaderEnded(0ms))
        return;
    // A reply being handed over ends only once the message loop has handled
    // it, which waiting here would stop: the frame waits for that instead.
    if (!frame->m_reader_handing_over && frame->hasReaderEnded(reader_end_bound))
        return;
    auto& taken_down = takenDown();
    taken_down.frames.push_back(std::move(frame));
    if (!taken_down.check.isPending())
        taken_down.check.callAfter(ended_check_ms, &KvWebViewFrame::destroyEnded);
}

void KvWebViewFrame::destroyEnded()
{
    auto& taken_down = takenDown();
    taken_down.frames.remove_if([](const auto& frame) { return frame->hasReaderEnded(0ms); });
    if (!taken_down.frames.empty())
        taken_down.check.callAfter(ended_check_ms, &KvWebViewFrame::destroyEnded);
}

void KvWebViewFrame::paint(juce::Graphics& g)
{
    if (m_owner != nullptr)
        m_owner->paintBehindPage(g);
}

bool KvWebViewFrame::pageAboutToLoad(const juce::String& new_url)
{
    return m_owner != nullptr && m_owner->pageAboutToLoad(new_url);
}

void KvWebViewFrame::pageFinishedLoading(const juce::String& url)
{
    if (m_owner != nullptr)
        m_owner->pageFinishedLoading(url);
}

bool KvWebViewFrame::pageLoadHadNetworkError(const juce::String& error_info)
{
    return m_owner != nullptr && m_owner->pageLoadHadNetworkError(error_info);
}

void KvWebViewFrame::newWindowAttemptingToLoad(const juce::String& new_url)
{
    if (m_owner != nullptr)
        m_owner->newWindowAttemptingToLoad(new_url);
}
} // namespace KV::UI
