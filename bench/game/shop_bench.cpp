// Opening the shop in the level scene on the game's own content (six levels, six vehicles):
// the first opening of a scene load builds every row (SetupGUI) and refreshes them (UpdateGUI);
// later openings only refresh. Summary lines: shop_first_open_us, shop_reopen_us (medians).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

#include "GameBenchWorld.h"
#include "KovraGame/Scripts/MyShopManager.h"
#include "platform/engine.h"

using namespace kovra;

namespace {

class ShopWorld : public GameBenchWorld {
public:
    ShopWorld() : GameBenchWorld("shop") {}
    MyShopManager* Load() {
        engine->LoadSceneNow("MyLevel");
        engine->Frame(1.0f / 60);
        return MyShopManager::instance;
    }
    void Frame() { engine->Frame(1.0f / 60); }
};

std::vector<double> g_first, g_reopen;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_ShopFirstOpen(benchmark::State& state) {
    ShopWorld world;
    for (auto _ : state) {
        state.PauseTiming();
        MyShopManager* shop = world.Load();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        shop->OnOpenShop();
        shop->SetupGUI();  // what the panel's first active frame does
        shop->UpdateGUI();
        g_first.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_ShopFirstOpen)->Unit(benchmark::kMicrosecond)->Iterations(40);

void BM_ShopReopen(benchmark::State& state) {
    ShopWorld world;
    MyShopManager* shop = world.Load();
    shop->OnOpenShop();
    world.Frame();  // rows built
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        shop->OnOpenShop();
        g_reopen.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_ShopReopen)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::cout << "shop_first_open_us=" << Median(g_first) << "\nshop_reopen_us=" << Median(g_reopen) << "\n";
    return 0;
}
