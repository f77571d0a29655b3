// One rebuild of all menus of the menu bar, which every command-state message
// and every change of the presets causes (target: well under 1 ms).
#include <benchmark/benchmark.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "KvBenchComponents.h"

#include "Main/MainComponent/MainComponent.h"

namespace
{
KV::UI::KvMenuBar* menu_bar = nullptr;

void BM_RebuildAllMenus(benchmark::State& state)
{
    for (auto _ : state)
    {
        menu_bar->rebuildMenus();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RebuildAllMenus)->Unit(benchmark::kMicrosecond);
} // namespace

// The real components (command table, factory presets) on a fresh home and
// the Null audio device, as the application runs them.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    {
        KV::Bench::KvBenchComponents components;
        KV::Main::MainComponent main_component;
        menu_bar = &main_component.getMenuBar();
        benchmark::RunSpecifiedBenchmarks();
        menu_bar = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
