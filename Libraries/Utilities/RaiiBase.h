#pragma once

namespace Orlisk::Lib::Util
{
// Empty base of every object whose only job is to act when its scope ends.
class RaiiBase
{
public:
    virtual ~RaiiBase() = default;
};
} // namespace Orlisk::Lib::Util
