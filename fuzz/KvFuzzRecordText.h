#pragma once

#include <string>
#include <vector>

namespace KV::Data
{
class KvApplicationSettings;
class KvProjectMetadata;
class KvProjectSettings;
class KvSide;
} // namespace KV::Data

namespace KV::Fuzz
{
// A record as its document writer writes it, to tell whether a refused input
// changed it. Written through the working folder of the fuzz environment.
std::string applicationSettingsText(KV::Data::KvApplicationSettings& settings);
std::string projectSettingsText(KV::Data::KvProjectSettings& settings);
std::string metadataText(KV::Data::KvProjectMetadata& metadata);
std::string sidesText(std::vector<KV::Data::KvSide>& sides);
} // namespace KV::Fuzz
