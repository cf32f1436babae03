// One large drawing (100 MB by default; TAV1_BENCH_DRAWING_MB shrinks it): its load and its
// durable save timed next to a plain read and a plain durable write of the same bytes, and
// the peak memory that loading it takes, measured in a fresh process.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_support.h"
#include "format/drawing_slot.h"
#include "format/file_services.h"

namespace tav1::bench {
namespace {

constexpr char kMeasureLoadFlag[] = "--measure-load=";

class BigDrawing {
 public:
  BigDrawing() : m_folder("tav1-bench-drawing") {
    const uint64_t megabytes = EnvNumber("TAV1_BENCH_DRAWING_MB", 100);
    path = m_folder.Path() + "big.jww";
    savedPath = m_folder.Path() + "saved.jww";
    plainPath = m_folder.Path() + "plain.jww";
    RunJwwgen({"--version", "600", "--entities", "2000", "--blocks", "40", "--memo", "bench",
               "--seed", "42", "--target-bytes", std::to_string(megabytes << 20), path});
    bytes = FileSize(path);
  }

  std::string path;       // the drawing as generated
  std::string savedPath;  // where the drawing code writes it
  std::string plainPath;  // where the plain write puts the same bytes
  uint64_t bytes = 0;

 private:
  ScratchFolder m_folder;
};

BigDrawing& Big() {
  static BigDrawing drawing;
  return drawing;
}

void LoadOrFail(benchmark::State& state, jww::DrawingSlot& slot, const std::string& path) {
  if (auto error = slot.Load(path, jww::FileServices::Native())) {
    state.SkipWithError(("load failed: " + error->message).c_str());
  }
}

void SaveOrFail(benchmark::State& state, jww::DrawingSlot& slot, const std::string& path) {
  if (auto error = slot.Save(path, jww::FileServices::Native())) {
    state.SkipWithError(("save failed: " + error->message).c_str());
  }
}

void BM_DrawingPlainRead(benchmark::State& state) {
  BigDrawing& big = Big();
  for (auto _ : state) benchmark::DoNotOptimize(ReadWholeFile(big.path));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * big.bytes));
}

void BM_DrawingPlainReadWrite(benchmark::State& state) {
  BigDrawing& big = Big();
  for (auto _ : state) WriteDurably(big.plainPath, ReadWholeFile(big.path));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * big.bytes));
}

void BM_DrawingLoad(benchmark::State& state) {
  BigDrawing& big = Big();
  for (auto _ : state) {
    jww::DrawingSlot slot;
    LoadOrFail(state, slot, big.path);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * big.bytes));
}

void BM_DrawingSave(benchmark::State& state) {
  BigDrawing& big = Big();
  jww::DrawingSlot slot;
  LoadOrFail(state, slot, big.path);
  for (auto _ : state) SaveOrFail(state, slot, big.savedPath);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * big.bytes));
}

void BM_DrawingLoadSave(benchmark::State& state) {
  BigDrawing& big = Big();
  for (auto _ : state) {
    jww::DrawingSlot slot;
    LoadOrFail(state, slot, big.path);
    SaveOrFail(state, slot, big.savedPath);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * big.bytes));
  if (ReadWholeFile(big.savedPath) != ReadWholeFile(big.path)) {
    state.SkipWithError("the saved drawing differs from the loaded one");
  }
}

// Runs this program again in measuring mode, so the growth is not hidden by what this
// process already holds. Reports the growth of the peak resident memory while loading.
void BM_DrawingLoadPeakMemory(benchmark::State& state) {
  BigDrawing& big = Big();
  uint64_t growth = 0;
  for (auto _ : state) {
    const std::optional<uint64_t> measured = MeasureInFreshProcess(kMeasureLoadFlag + big.path);
    if (!measured) {
      state.SkipWithError("the measuring process failed");
      return;
    }
    growth = *measured;
  }
  state.counters["file_bytes"] = static_cast<double>(big.bytes);
  state.counters["peak_growth_bytes"] = static_cast<double>(growth);
  state.counters["peak_growth_ratio"] =
      static_cast<double>(growth) / static_cast<double>(big.bytes);
}

// Measuring mode: load the drawing and print by how many bytes the peak resident memory
// grew over what the process held before.
int MeasureLoad(const std::string& path) {
  const uint64_t before = ResidentBytes();
  jww::DrawingSlot slot;
  if (auto error = slot.Load(path, jww::FileServices::Native())) {
    std::fprintf(stderr, "load failed: %s\n", error->message.c_str());
    return 1;
  }
  const uint64_t peak = PeakResidentBytes();
  std::printf("%llu\n", static_cast<unsigned long long>(peak > before ? peak - before : 0));
  return 0;
}

BENCHMARK(BM_DrawingPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawingPlainReadWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawingLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawingSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawingLoadSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawingLoadPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace tav1::bench

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], tav1::bench::kMeasureLoadFlag,
                                std::strlen(tav1::bench::kMeasureLoadFlag)) == 0) {
    return tav1::bench::MeasureLoad(argv[1] + std::strlen(tav1::bench::kMeasureLoadFlag));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
