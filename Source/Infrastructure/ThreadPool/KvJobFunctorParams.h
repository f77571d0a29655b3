#pragma once

namespace KV::ThreadPool
{
// Parameter block handed to the functor of a job with parameters.
class KvJobFunctorParams
{
public:
    virtual ~KvJobFunctorParams() = default;
};
} // namespace KV::ThreadPool
