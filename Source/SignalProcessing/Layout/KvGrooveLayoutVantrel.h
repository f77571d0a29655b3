#pragma once

namespace KV::Data
{
class KvGrooveBuffer;
class KvProjectSettings;
class KvSide;
} // namespace KV::Data

namespace KV::ThreadPool
{
class KvJobControlObject;
}

namespace KV::SignalProcessing
{
// Lays out a side for the high-density Vantrel technology: as VMS80 but with
// the next turn unweighted; its debug settings can bypass the audio processing
// and lay out a test fragment of a chosen pitch and length instead.
class KvGrooveLayoutVantrel
{
public:
    KvGrooveLayoutVantrel(const KV::Data::KvProjectSettings& settings, KV::Data::KvSide& side);

    // Replaces the side's groove buffer by the new layout and sets its used
    // capacity; see KvGrooveLayoutSteps.
    void run(KV::ThreadPool::KvJobControlObject& jobControl);

private:
    KV::Data::KvSide& m_side;
    KV::Data::KvGrooveBuffer& m_groove_buffer;
    const KV::Data::KvProjectSettings& m_settings;
};
} // namespace KV::SignalProcessing
