// The walk over a large drawing's lists that `show` does instead of a load: a drawing of
// 1,000,000 mixed entities (TAV1_BENCH_SCAN_ENTITIES changes the count), walked in memory
// (the walk alone, per record) and from its file as `show` reads it, next to reading the
// same file in blocks as `cat` does.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "format/archive.h"
#include "format/drawing_slot.h"
#include "format/kiso.h"
#include "format/list_scan.h"
#include "format/memory_file.h"

namespace tav1::bench {
namespace {

class ScanDrawing {
 public:
  ScanDrawing() : m_folder("tav1-bench-scan") {
    entities = EnvNumber("TAV1_BENCH_SCAN_ENTITIES", 1000000);
    path = m_folder.Path() + "big.jww";
    RunJwwgen({"--version", "600", "--entities", std::to_string(entities), "--blocks", "20",
               "--memo", "L1\r\nL2", "--seed", "1", path});
    bytes = ReadWholeFile(path);
    // Where the lists begin: after the header.
    jww::MemoryFile file(path, bytes);
    jww::CArchive ar(file, jww::CArchive::load, jww::CArchive::kDrawingBufferSize);
    jww::g_pKiso = &kiso;
    kiso.Serialize(ar);
    listsOffset = ar.GetPosition();
  }

  uint64_t entities = 0;
  std::string path;
  std::string bytes;
  jww::CKiso kiso;
  uint64_t listsOffset = 0;

 private:
  ScratchFolder m_folder;
};

ScanDrawing& Drawing() {
  static ScanDrawing drawing;
  return drawing;
}

// The file read in 128 KiB blocks into one buffer and dropped, as `cat FILE > /dev/null`.
void BM_ScanPlainRead(benchmark::State& state) {
  ScanDrawing& drawing = Drawing();
  std::vector<char> block(size_t{128} << 10);
  for (auto _ : state) {
    const int fd = ::open(drawing.path.c_str(), O_RDONLY | O_CLOEXEC);
    while (::read(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * drawing.bytes.size()));
}

// The walk alone, over bytes already in memory.
void BM_ScanWalkInMemory(benchmark::State& state) {
  ScanDrawing& drawing = Drawing();
  for (auto _ : state) {
    const jww::ListScan scan =
        jww::ScanLists(drawing.bytes, drawing.listsOffset, drawing.kiso.m_nVersion);
    if (!scan.wouldLoad) state.SkipWithError("the walk does not vouch for the drawing");
    benchmark::DoNotOptimize(scan.entities);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * drawing.bytes.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * drawing.entities));
}

// What `show` does with a drawing: the header read and the walk over the file.
void BM_ScanShowHeader(benchmark::State& state) {
  ScanDrawing& drawing = Drawing();
  jww::DrawingSlot slot;
  for (auto _ : state) {
    const std::string failure =
        ReadDrawing(drawing.path, [&](jww::CFile& file) { return slot.LoadHeader(file); });
    if (!failure.empty()) state.SkipWithError(("read failed: " + failure).c_str());
    if (!slot.HoldsHeaderOnly()) state.SkipWithError("the drawing was loaded in full");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * drawing.bytes.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * drawing.entities));
}

BENCHMARK(BM_ScanPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanWalkInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanShowHeader)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tav1::bench

BENCHMARK_MAIN();
