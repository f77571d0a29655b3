#pragma once

// The sanitizer a test program is built with, for tests whose outcome the
// sanitizers change. g++ defines the __SANITIZE_* macros, clang answers
// __has_feature. The address-sanitizer build carries the undefined-behaviour
// sanitizer too.
#if defined(__SANITIZE_ADDRESS__)
#define KV_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define KV_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KV_TEST_THREAD_SANITIZER 1
#endif
#endif

namespace KV::Test
{
#ifdef KV_TEST_ADDRESS_SANITIZER
inline constexpr bool address_sanitizer = true;
#else
inline constexpr bool address_sanitizer = false;
#endif
#ifdef KV_TEST_THREAD_SANITIZER
inline constexpr bool thread_sanitizer = true;
#else
inline constexpr bool thread_sanitizer = false;
#endif
inline constexpr bool sanitized = address_sanitizer || thread_sanitizer;
} // namespace KV::Test
