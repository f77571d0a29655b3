#pragma once

#include "Infrastructure/ErrorHandler/CatchData.h"
#include "Infrastructure/ErrorHandler/FinallyInvocationData.h"

namespace KV::ErrorHandling
{
// An object that carries all three parts of a wrapped operation; run it with
// KvTryCatchWrapper::tryCatchFinally(location, *object).
class KvITryCatch
{
public:
    virtual ~KvITryCatch() = default;
    virtual void tryFunction() = 0;
    virtual void catchFunction(CatchData& catch_data) = 0;
    virtual FinallyInvocationData getFinallyData() = 0;
};
} // namespace KV::ErrorHandling
