#pragma once

#include "Components/ProjectData/Typewrapper/WrapperBase.h"

namespace Orlisk::Typewrapper
{
// A read-only value: only its constructor's default sets it.
template <typename T>
class Const : public Mixin<T>
{
public:
    ~Const() override = default;

    const T& operator=(const T&) override { return this->m_value; }

    T get() const override
    {
        this->lockRead();
        T copy = this->m_value;
        this->unlockRead();
        return copy;
    }

    bool isValid(T) const override { return false; }
};
} // namespace Orlisk::Typewrapper
