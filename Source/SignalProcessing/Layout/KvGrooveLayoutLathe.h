#pragma once

#include "SignalProcessing/Layout/KvGrooveLayoutVariant.h"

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
// Lays out a side for one lathe; the lathe classes only name their variant.
class KvGrooveLayoutLathe
{
public:
    // Replaces the side's groove buffer by the new layout and sets its used
    // capacity; see KvGrooveLayoutSteps.
    void run(KV::ThreadPool::KvJobControlObject& jobControl);

protected:
    KvGrooveLayoutLathe(const KV::Data::KvProjectSettings& settings, KV::Data::KvSide& side,
                        const KvGrooveLayoutVariant& variant);
    ~KvGrooveLayoutLathe() = default;

private:
    KV::Data::KvSide& m_side;
    KV::Data::KvGrooveBuffer& m_groove_buffer;
    const KV::Data::KvProjectSettings& m_settings;
    KvGrooveLayoutVariant m_variant;
};
} // namespace KV::SignalProcessing
