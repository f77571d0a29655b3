#pragma once

// The digests of side 0 of the hash reference project (`HashReferenceProject`)
// once the groove run that its load starts has ended: the groove data (four
// channels) and the analog preview (two channels), each the MD5 of its
// channels' MD5 texts joined in channel order, 32 lower-case hexadecimal
// digits.
//
// Made by scripts/hash-reference from a run whose groove suites passed. Float
// results depend on the compiler and its flags; these come from the tree that
// scripts/test builds: Debian clang 14.0.6, x86-64, CMAKE_BUILD_TYPE=Debug
// (-O0), KV_SANITIZE=address (-fsanitize=address,undefined); a g++ 12
// Release build (-O3) gave the same. Made anew only on purpose, when the
// groove algorithms change (docs/building.md).

namespace KV::Test::AutomatedTest::TestData
{
inline constexpr const char* HashReferenceGrooveDigest = "9f51bcb0c115eaba293eeb23ca7b35df";
inline constexpr const char* HashReferencePreviewDigest = "ec0c9cfca7b9873c28bba3a1f130c8a4";
} // namespace KV::Test::AutomatedTest::TestData
