// Engine core costs: one frame with 1,000 components' per-frame hooks and 1,000 waiting
// sequences, and instantiating a 100-object template. Prints `name=value` summary lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/EngineCore.h"
#include "platform/engine.h"

using namespace kovra;

namespace {

// Measures a frame with many live components and sequences, and the copying of a large template,
// using Google Benchmark. Each benchmark function creates a World, which writes the content to a
// temporary folder, registers the component types and owns the engine until the function returns.
// Results pass through a reporter that shows the usual table and keeps the summary lines for the
// end.
struct Ticker : Component {
    int frames = 0;
    void OnFrame() override { ++frames; }
    // Never finishes: each wait spans about 60,000 frames of 1/60 s, so the sequence is nearly
    // always idle and the frame pays for waiting ones.
    Sequence Wait() {
        for (;;) co_await WaitSeconds{1000.0f};
    }
};

struct Marker : Component {
    int value = 0;
    ObjectRef link;
    void VisitFields(FieldVisitor& v) override {
        v.Field("value", value);
        v.Field("link", link);
    }
};

std::filesystem::path MakeContent() {
    auto root = std::filesystem::temp_directory_path() / ("kovra-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "templates");
    std::ostringstream t;
    // The root o0 plus children o1 to o99 make 100 objects. Child 5 sits at x = 5 and links back
    // to the root.
    t << R"({"objects": [{"id": "o0", "name": "Root", "components": [{"type": "Marker", "value": 1}], "children": [)";
    for (int i = 1; i < 100; ++i)
        t << (i > 1 ? "," : "") << R"({"id": "o)" << i << R"(", "name": "Part)" << i << R"(", "position": [)" << i
          << R"(, 0, 0], "components": [{"type": "Marker", "value": )" << i << R"(, "link": "o0"}]})";
    t << "]}]}";
    // The temporary stream closes at the end of this statement, so the file is complete before an
    // engine reads it.
    std::ofstream(root / "templates/hundred.json") << t.str();
    return root;
}

struct World {
    // Must stay declared before data, whose initializer uses it.
    std::filesystem::path content = MakeContent();
    std::filesystem::path data = content / "data";
    std::unique_ptr<EngineCore> engine;
    World() {
        Log::SetStderrEnabled(false);
        RegisterEngineComponents();
        RegisterComponent<Marker>("Marker");
        EngineConfig c;
        c.contentRoot = content.string();
        c.dataFolder = data.string();
        engine = std::make_unique<EngineCore>(c);
    }
    // The engine goes first because its data folder lies inside the content folder deleted next.
    ~World() {
        engine.reset();
        std::filesystem::remove_all(content);
    }
};

void BM_Frame1000Components1000Sequences(benchmark::State& state) {
    World w;
    for (int i = 0; i < 1000; ++i) {
        auto* t = CreateObject("t")->AddComponent<Ticker>();
        t->StartSequence(t->Wait());
    }
    // Ten untimed frames keep the first-frame work of the new components and sequences out of the
    // result.
    for (int i = 0; i < 10; ++i) w.engine->Frame(1.0f / 60.0f);
    for (auto _ : state) w.engine->Frame(1.0f / 60.0f);
}
BENCHMARK(BM_Frame1000Components1000Sequences)->Unit(benchmark::kMicrosecond);

void BM_Instantiate100ObjectTemplate(benchmark::State& state) {
    World w;
    TemplateRef t{"templates/hundred.json"};
    Destroy(Instantiate(t));  // first load parses the file; measured instances are copies
    w.engine->Frame(1.0f / 60.0f);
    for (auto _ : state) {
        Object* o = Instantiate(t);
        // Removal and its frame are untimed, and they keep copies from piling up between
        // iterations.
        state.PauseTiming();
        Destroy(o);
        w.engine->Frame(1.0f / 60.0f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Instantiate100ObjectTemplate)->Unit(benchmark::kMicrosecond);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            std::string n = r.benchmark_name();
            // The value comes in the benchmark's own unit; it is microseconds only because both
            // benchmarks are registered with that unit.
            double us = r.GetAdjustedRealTime();
            if (n.find("Frame1000") != std::string::npos)
                lines_.push_back("frame_1000_components_us=" + std::to_string(us));
            if (n.find("Instantiate100") != std::string::npos)
                lines_.push_back("instantiate_100_objects_us=" + std::to_string(us));
        }
    }
    // Printing here puts the summary below the whole table, as the reporter lives until main
    // returns.
    ~SummaryReporter() override {
        for (auto& l : lines_) std::cout << l << "\n";
    }

private:
    std::vector<std::string> lines_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
