#include "ExceptionHandling/ErrorGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace Orlisk::Lib::ExceptionHandling
{
// Outside the anonymous namespace on purpose: with every class of the
// hierarchy local to this file, an optimising compiler knows the derived
// override is the only one a call can reach (calling a pure function is
// undefined) and calls it directly, so the process would go on.
namespace PureVirtualCall
{
class PureVirtualBase;
void callThrough(PureVirtualBase* self);

// Its constructor calls a pure virtual function through a pointer to itself,
// so the run time's pure-virtual handler ends the process.
class PureVirtualBase
{
public:
    PureVirtualBase() { callThrough(this); }
    virtual ~PureVirtualBase() = default;
    virtual void pureFunction() = 0;
};

class PureVirtualDerived : public PureVirtualBase
{
public:
    void pureFunction() override {}
};

void callThrough(PureVirtualBase* self)
{
    PureVirtualBase* volatile target = self;
    target->pureFunction();
}
} // namespace PureVirtualCall

namespace
{
void accessViolation()
{
    volatile int* volatile pointer = nullptr;
    *pointer = 1;
}

void divisionByZero()
{
    volatile int divisor = 0;
    volatile int result = 2 / divisor;
    (void)result;
}

void pureVirtualFunctionCall()
{
    PureVirtualCall::PureVirtualDerived object;
    (void)object;
}

void invalidParameter()
{
    const char* volatile format = nullptr;
    // glibc refuses a null format (EINVAL) instead of failing; end the
    // process then, as an invalid-parameter handler would. (The argument only
    // keeps the compiler from taking the call for a format-string mistake.)
    std::printf(format, 0);
    std::abort();
}

[[noreturn]] void newOperatorFault()
{
    __builtin_trap();
}
} // namespace

ErrorGenerator::ErrorGenerator()
{
    m_functions.emplace(ErrorType::AccessViolation, &accessViolation);
    m_functions.emplace(ErrorType::PureVirtualFunctionCall, &pureVirtualFunctionCall);
    m_functions.emplace(ErrorType::StdAbort, [] { std::abort(); });
    m_functions.emplace(ErrorType::StdTerminate, [] { std::terminate(); });
    m_functions.emplace(ErrorType::DivisionByZero, &divisionByZero);
    m_functions.emplace(ErrorType::InvalidParameter, &invalidParameter);
    m_functions.emplace(ErrorType::NewOperatorFault, &newOperatorFault);
}

void ErrorGenerator::generate(ErrorType type)
{
    m_functions[type]();
}
} // namespace Orlisk::Lib::ExceptionHandling
