#pragma once

#include "KvBinaryDataGenerated.h"

// The embedded resources: every block by its resource name (for example
// BinaryData::en_strings and BinaryData::en_stringsSize), the name and file-name
// lists, and the two lookups by name. Each block is followed by a zero byte.
namespace BinaryData
{
using namespace KvBinaryDataGenerated;

// The block of the named resource and its size; a null pointer and size 0 for
// any other name and for a null pointer. The name is compared in full, so a
// name that merely shares a resource's hash finds nothing.
const char* getNamedResource(const char* resourceNameUTF8, int& dataSizeInBytes);

// The file name of the resource whose entry in namedResourceList is this very
// pointer; any other pointer (a copy of a name included) gives a null pointer.
const char* getNamedResourceOriginalFilename(const char* resourceNameUTF8);
} // namespace BinaryData
