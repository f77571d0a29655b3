#pragma once

namespace Orlisk::Lib::Util
{
// One instance of T, made on first use (thread-safe), destroyed at exit.
template <class T>
class Singleton
{
public:
    static T& getInstance()
    {
        static T instance;
        return instance;
    }

    Singleton() = delete;
};
} // namespace Orlisk::Lib::Util
