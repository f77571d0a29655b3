#pragma once

#include "Components/ProjectData/Typewrapper/WrapperBase.h"

namespace Orlisk::Typewrapper
{
// A wrapped value of type T with the given policies.
template <typename T, template <typename> class... Policies>
class Wrapper : public virtual WrapperBase<T>, public Policies<T>...
{
public:
    using WrapperBase<T>::operator=;

    // A handle whose only content is a pointer to the wrapped value.
    struct Handle
    {
        Wrapper* wrapper = nullptr;
    };

    ~Wrapper() override = default;
    virtual Handle getHandle() { return Handle{this}; }
};
} // namespace Orlisk::Typewrapper
