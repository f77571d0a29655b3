#pragma once

#include <memory>
#include <utility>

#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "Source/Components/ProjectData/KvProjectDataTestSupport.h"

namespace KV::Test
{
// A registered project of two sides, one of them holding a given groove, at
// the groove's sample rate, with the project-data write lock held as during
// a groove processing run.
class KvGrooveSideTestFixture : public KvProjectDataTestFixture
{
protected:
    void TearDown() override
    {
        m_lock.reset();
        KvProjectDataTestFixture::TearDown();
    }

    KV::Data::KvSide& prepareSide(int side_index, KV::Data::KvGrooveBuffer groove)
    {
        EXPECT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(groove.sample_rate));
        auto& side = buildProject({{}, {}}).getSideRef(side_index);
        side.getGrooveBufferRef() = std::move(groove);
        m_lock = std::make_unique<KV::ProjectHandling::KvProjectDataLock>(KV::ProjectHandling::LockFlags::AccessWrite,
                                                                          KV_SOURCE_LOCATION);
        EXPECT_TRUE(m_lock->isLocked());
        return side;
    }

    std::unique_ptr<KV::ProjectHandling::KvProjectDataLock> m_lock;
};
} // namespace KV::Test
