#include "KvBinaryData.h"

#include <cstring>

namespace BinaryData
{
const char* getNamedResource(const char* resourceNameUTF8, int& dataSizeInBytes)
{
    dataSizeInBytes = 0;
    if (resourceNameUTF8 == nullptr)
        return nullptr;

    // The generated lookup selects by hash only; accept its block only when the
    // resource it belongs to has exactly the asked name.
    int size = 0;
    const char* data = KvBinaryDataGenerated::getNamedResource(resourceNameUTF8, size);
    if (data == nullptr)
        return nullptr;

    for (int i = 0; i < KvBinaryDataGenerated::namedResourceListSize; ++i)
    {
        const char* name = KvBinaryDataGenerated::namedResourceList[i];
        if (std::strcmp(name, resourceNameUTF8) != 0)
            continue;
        int listed_size = 0;
        if (KvBinaryDataGenerated::getNamedResource(name, listed_size) != data)
            return nullptr;
        dataSizeInBytes = size;
        return data;
    }
    return nullptr;
}

const char* getNamedResourceOriginalFilename(const char* resourceNameUTF8)
{
    for (int i = 0; i < KvBinaryDataGenerated::namedResourceListSize; ++i)
        if (KvBinaryDataGenerated::namedResourceList[i] == resourceNameUTF8)
            return KvBinaryDataGenerated::originalFilenames[i];
    return nullptr;
}
} // namespace BinaryData
