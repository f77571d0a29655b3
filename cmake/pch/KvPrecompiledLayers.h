#pragma once

// Heavy headers that seldom change, compiled once per build tree and put
// in front of every layer source (see kv_use_precompiled_headers). Only
// headers whose presence changes nothing for a source that does not use
// them: no JuceHeader.h (it opens namespace juce) and no easylogging++
// (its macros). fmt, cereal, Boost and units are left out: each costs
// every source that loads the header more than it saves the few that use it.

#include <algorithm>
#include <any>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <iomanip>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

// The modules of JuceHeader.h; the others are parsed only where used.
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
