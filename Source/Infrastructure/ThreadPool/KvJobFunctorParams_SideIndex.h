#pragma once

#include "Infrastructure/ThreadPool/KvJobFunctorParams.h"

#include <cstdint>

namespace KV::ThreadPool
{
// The record side that a groove-processing job works on.
class KvJobFunctorParams_SideIndex : public KvJobFunctorParams
{
public:
    explicit KvJobFunctorParams_SideIndex(std::int32_t side_index = 0) : m_side_index(side_index) {}

    std::int32_t m_side_index;
};
} // namespace KV::ThreadPool
