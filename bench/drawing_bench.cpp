// One large drawing (100 MB by default; TAV1_BENCH_DRAWING_MB shrinks it): its load and its
// durable save timed next to a plain read and a plain durable write of the same bytes, the
// rewrite of its memo by splicing and the check of its lists (what `set` and `show` do) next
// to the same, and the peak memory that loading it and rewriting it take, measured in a fresh
// process; and the peak memory of loading a drawing of small records (80 MB by default,
// TAV1_BENCH_SMALL_MB).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_support.h"
#include "format/drawing_slot.h"

namespace tav1::bench {
namespace {

constexpr char kMeasureLoadFlag[] = "--measure-load=";
constexpr char kMeasureRewriteFlag[] = "--measure-rewrite=";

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
    // The saves rewrite a file that exists, as a drawing is.
    WriteDurably(savedPath, ReadWholeFile(path));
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

// A drawing made nearly only of null elements, the smallest records there are.
class SmallRecordsDrawing {
 public:
  SmallRecordsDrawing() : m_folder("tav1-bench-small-records") {
    const uint64_t megabytes = EnvNumber("TAV1_BENCH_SMALL_MB", 80);
    path = m_folder.Path() + "small.jww";
    RunJwwgen({"--version", "600", "--entities", "2000", "--blocks", "2", "--memo", "bench",
               "--seed", "7", "--small-records", "--target-bytes", std::to_string(megabytes << 20),
               path});
    bytes = FileSize(path);
  }

  std::string path;
  uint64_t bytes = 0;

 private:
  ScratchFolder m_folder;
};

SmallRecordsDrawing& Small() {
  static SmallRecordsDrawing drawing;
  return drawing;
}

// The memo rewrite of `set` without a backup: the header read, then the new version written by
// splicing while the lists are checked, then put in the drawing's place durably.
void Rewrite(benchmark::State& state, jww::DrawingSlot& slot, const std::string& path,
             const std::string& memo) {
  const std::string failure = RewriteDurably(path, [&](jww::CFile& original, jww::CFile& target) {
    if (auto error = slot.LoadForRewrite(original)) return "read failed: " + error->message;
    if (!slot.CanSplice()) return std::string("the drawing cannot be rewritten by splicing");
    slot.kiso.m_strMemo = memo;
    const jww::DrawingSlot::SpliceResult splice = slot.SpliceInto(original, target);
    if (splice.kind != jww::DrawingSlot::SpliceResult::written) {
      return "splice failed: " + splice.message;
    }
    return std::string();
  });
  if (!failure.empty()) state.SkipWithError(failure.c_str());
}

void LoadOrFail(benchmark::State& state, jww::DrawingSlot& slot, const std::string& path) {
  const std::string failure =
      ReadDrawing(path, [&](jww::CFile& file) { return slot.LoadFrom(file); });
  if (!failure.empty()) state.SkipWithError(("load failed: " + failure).c_str());
}

// The durable save of a whole drawing over an existing file, as a rewrite without a backup.
void SaveOrFail(benchmark::State& state, jww::DrawingSlot& slot, const std::string& path) {
  const std::string failure = RewriteDurably(path, [&](jww::CFile&, jww::CFile& target) {
    const std::optional<jww::DrawingError> error = slot.SaveTo(target);
    return error ? error->message : std::string();
  });
  if (!failure.empty()) state.SkipWithError(("save failed: " + failure).c_str());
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

void BM_DrawingSpliceRewrite(benchmark::State& state) {
  BigDrawing& big = Big();
  jww::DrawingSlot slot;
  int round = 0;
  for (auto _ : state) Rewrite(state, slot, big.path, "bench " + std::to_string(++round % 2));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * big.bytes));
}

void BM_DrawingHeaderAndListCheck(benchmark::State& state) {
  BigDrawing& big = Big();
  jww::DrawingSlot slot;
  for (auto _ : state) {
    const std::string failure =
        ReadDrawing(big.path, [&](jww::CFile& file) { return slot.LoadHeader(file); });
    if (!failure.empty()) state.SkipWithError(("read failed: " + failure).c_str());
    if (!slot.HoldsHeaderOnly()) state.SkipWithError("the lists were not vouched for in place");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * big.bytes));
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

void BM_DrawingRewritePeakMemory(benchmark::State& state) {
  BigDrawing& big = Big();
  uint64_t growth = 0;
  for (auto _ : state) {
    const std::optional<uint64_t> measured = MeasureInFreshProcess(kMeasureRewriteFlag + big.path);
    if (!measured) {
      state.SkipWithError("the measuring process failed");
      return;
    }
    growth = *measured;
  }
  state.counters["file_bytes"] = static_cast<double>(big.bytes);
  state.counters["peak_growth_bytes"] = static_cast<double>(growth);
}

void BM_SmallRecordsLoadPeakMemory(benchmark::State& state) {
  SmallRecordsDrawing& small = Small();
  uint64_t growth = 0;
  for (auto _ : state) {
    const std::optional<uint64_t> measured = MeasureInFreshProcess(kMeasureLoadFlag + small.path);
    if (!measured) {
      state.SkipWithError("the measuring process failed");
      return;
    }
    growth = *measured;
  }
  state.counters["file_bytes"] = static_cast<double>(small.bytes);
  state.counters["peak_growth_bytes"] = static_cast<double>(growth);
  state.counters["peak_growth_ratio"] =
      static_cast<double>(growth) / static_cast<double>(small.bytes);
}

// Measuring mode: rewrite the drawing's memo by splicing and print by how many bytes the
// peak resident memory grew.
int MeasureRewrite(const std::string& path) {
  const uint64_t before = ResidentBytes();
  jww::DrawingSlot slot;
  const std::string failure = RewriteDurably(path, [&](jww::CFile& original, jww::CFile& target) {
    if (auto error = slot.LoadForRewrite(original)) return "read failed: " + error->message;
    slot.kiso.m_strMemo = "measured";
    const jww::DrawingSlot::SpliceResult splice = slot.SpliceInto(original, target);
    if (splice.kind != jww::DrawingSlot::SpliceResult::written) {
      return "splice failed: " + splice.message;
    }
    return std::string();
  });
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  const uint64_t peak = PeakResidentBytes();
  std::printf("%llu\n", static_cast<unsigned long long>(peak > before ? peak - before : 0));
  return 0;
}

// Measuring mode: load the drawing and print by how many bytes the peak resident memory
// grew over what the process held before.
int MeasureLoad(const std::string& path) {
  const uint64_t before = ResidentBytes();
  jww::DrawingSlot slot;
  const std::string failure = ReadDrawing(path, [&](jww::CFile& file) { return slot.LoadFrom(file); });
  if (!failure.empty()) {
    std::fprintf(stderr, "load failed: %s\n", failure.c_str());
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
BENCHMARK(BM_DrawingSpliceRewrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawingHeaderAndListCheck)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawingRewritePeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SmallRecordsLoadPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace tav1::bench

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], tav1::bench::kMeasureLoadFlag,
                                std::strlen(tav1::bench::kMeasureLoadFlag)) == 0) {
    return tav1::bench::MeasureLoad(argv[1] + std::strlen(tav1::bench::kMeasureLoadFlag));
  }
  if (argc == 2 && std::strncmp(argv[1], tav1::bench::kMeasureRewriteFlag,
                                std::strlen(tav1::bench::kMeasureRewriteFlag)) == 0) {
    return tav1::bench::MeasureRewrite(argv[1] + std::strlen(tav1::bench::kMeasureRewriteFlag));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
