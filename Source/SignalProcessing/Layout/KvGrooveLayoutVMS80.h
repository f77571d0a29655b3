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
// Lays out a side for the VMS80 lathe with its own pitch computer: the lead-in
// runs between the two lead-in diameters, and the pitch control weighs the next
// turn by the lateral and vertical offsets.
class KvGrooveLayoutVMS80
{
public:
    KvGrooveLayoutVMS80(const KV::Data::KvProjectSettings& settings, KV::Data::KvSide& side);

    // Replaces the side's groove buffer by the new layout and sets its used
    // capacity; see KvGrooveLayoutSteps.
    void run(KV::ThreadPool::KvJobControlObject& jobControl);

private:
    KV::Data::KvSide& m_side;
    KV::Data::KvGrooveBuffer& m_groove_buffer;
    const KV::Data::KvProjectSettings& m_settings;
};
} // namespace KV::SignalProcessing
