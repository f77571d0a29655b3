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
// Lays out a side for the VMS70 lathe with the Pitch18 pitch computer: the
// lead-in lasts a set number of revolutions, and the pitch control takes the
// next turn unweighted.
class KvGrooveLayoutPitch18
{
public:
    KvGrooveLayoutPitch18(const KV::Data::KvProjectSettings& settings, KV::Data::KvSide& side);

    // Replaces the side's groove buffer by the new layout and sets its used
    // capacity; see KvGrooveLayoutSteps.
    void run(KV::ThreadPool::KvJobControlObject& jobControl);

private:
    KV::Data::KvSide& m_side;
    KV::Data::KvGrooveBuffer& m_groove_buffer;
    const KV::Data::KvProjectSettings& m_settings;
};
} // namespace KV::SignalProcessing
