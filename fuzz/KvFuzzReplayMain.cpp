// Runs every file of the given corpus folders (and every file given by name)
// through the fuzz target once, in name order, so that the targets build and
// every kept input, crashes found earlier included, stays harmless without
// clang and libFuzzer. A crash ends the program as it would a fuzzing run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace
{
std::vector<std::filesystem::path> inputsOf(const std::filesystem::path& given)
{
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_directory(given))
    {
        for (const auto& entry : std::filesystem::directory_iterator(given))
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
        std::sort(inputs.begin(), inputs.end());
    }
    else if (std::filesystem::is_regular_file(given))
        inputs.push_back(given);
    return inputs;
}

bool replay(const std::filesystem::path& input)
{
    std::ifstream stream(input, std::ios::binary);
    if (!stream)
        return false;
    const std::vector<char> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    // Every input is listed before the first runs: a target changes the
    // working directory on its first input.
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const auto given = inputsOf(std::filesystem::absolute(argv[i]));
        if (given.empty())
        {
            std::fprintf(stderr, "%s: no input in %s\n", argv[0], argv[i]);
            return 1;
        }
        inputs.insert(inputs.end(), given.begin(), given.end());
    }
    int replayed = 0;
    for (const auto& input : inputs)
    {
        if (!replay(input))
        {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], input.c_str());
            return 1;
        }
        ++replayed;
    }
    std::printf("%s: replayed %d inputs\n", argv[0], replayed);
    return 0;
}
