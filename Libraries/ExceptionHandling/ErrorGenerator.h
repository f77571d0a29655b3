#pragma once

#include <functional>
#include <map>

#include "ExceptionHandling/ErrorType.h"

namespace Orlisk::Lib::ExceptionHandling
{
// Makes the process fail on the calling thread in a chosen way, to test the
// crash handling. None of the seven kinds returns.
class ErrorGenerator
{
public:
    ErrorGenerator();

    // A value outside the enumeration throws std::bad_function_call.
    void generate(ErrorType type);

private:
    std::map<ErrorType, std::function<void()>> m_functions;
};
} // namespace Orlisk::Lib::ExceptionHandling
