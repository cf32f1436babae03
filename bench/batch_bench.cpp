// The batch commands on a folder of many drawings (3,000 of about 300 KB by default;
// TAV1_BENCH_FILES and TAV1_BENCH_FILE_KB shrink them): adding them all timed next to reading
// them, and "実　行" on all of them timed next to copying each twice (the backup and the
// rewrite) with the same durability; and the peak memory that adding takes, measured in a
// fresh process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "memo/batch_execute.h"
#include "memo/execute.h"
#include "memo/memo_commands.h"
#include "memo/memo_entry.h"
#include "memo/tav1_doc.h"
#include "memo/window_services.h"
#include "platform/env.h"

namespace tav1::bench {
namespace {

std::vector<DrawingPath> AsDrawingPaths(const std::vector<std::string>& paths) {
  return std::vector<DrawingPath>(paths.begin(), paths.end());
}

// A window that nobody looks at: it counts the messages, which a clean run never shows.
class QuietWindow : public WindowServices {
 public:
  void ShowMessage(const std::string& text) override {
    ++messages;
    lastMessage = text;
  }
  std::vector<std::string> ChooseFiles(const std::string&) override { return {}; }
  int SelectedGridRow() const override { return -1; }
  void SelectGridRow(int) override {}
  SjisText StartNumberText() const override { return SjisText("1"); }
  void SetScrollPosition(int) override {}
  void Refresh() override {}

  int messages = 0;
  std::string lastMessage;
};

class DrawingFolder {
 public:
  DrawingFolder() : m_scratch("tav1-bench-batch") {
    const uint64_t count = EnvNumber("TAV1_BENCH_FILES", 3000);
    const uint64_t kilobytes = EnvNumber("TAV1_BENCH_FILE_KB", 300);
    folder = m_scratch.Path() + "drawings/";
    plainBackupFolder = m_scratch.Path() + "plain-backup/";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(plainBackupFolder);

    // A few distinct drawings over the version bands, copied round the folder: the files
    // differ in what matters for the timing (versions, entity mixes) without 3,000 runs of
    // the generator.
    const char* versions[] = {"230", "300", "351", "420", "600", "600", "420", "351"};
    std::vector<std::string> variants;
    for (size_t v = 0; v < std::size(versions); ++v) {
      const std::string variant = m_scratch.Path() + "variant" + std::to_string(v) + ".jww";
      RunJwwgen({"--version", versions[v], "--entities", "200", "--blocks", "4", "--memo",
                 "bench\r\nline 2\r\nline 3", "--seed", std::to_string(100 + v), "--target-bytes",
                 std::to_string(kilobytes << 10), variant});
      variants.push_back(variant);
    }
    for (uint64_t i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "drawing%05llu.jww", static_cast<unsigned long long>(i));
      const std::string path = folder + name;
      std::filesystem::copy_file(variants[i % variants.size()], path);
      paths.push_back(path);
      const uint64_t size = FileSize(path);
      bytes += size;
      largestFileBytes = std::max(largestFileBytes, size);
    }
  }

  std::string folder;
  std::string plainBackupFolder;
  std::vector<std::string> paths;
  uint64_t bytes = 0;
  uint64_t largestFileBytes = 0;

 private:
  ScratchFolder m_scratch;
};

DrawingFolder& Folder() {
  static DrawingFolder folder;
  return folder;
}

void ReportFiles(benchmark::State& state, const DrawingFolder& drawings) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * drawings.bytes));
  state.counters["files"] = static_cast<double>(drawings.paths.size());
}

void BM_BatchPlainRead(benchmark::State& state) {
  DrawingFolder& drawings = Folder();
  for (auto _ : state) {
    for (const std::string& path : drawings.paths) benchmark::DoNotOptimize(ReadWholeFile(path));
  }
  ReportFiles(state, drawings);
}

void BM_BatchAddFiles(benchmark::State& state) {
  DrawingFolder& drawings = Folder();
  for (auto _ : state) {
    QuietWindow window;
    CTav1Doc doc(platform::Env::Native());
    MemoCommands commands(doc, window);
    commands.AddPaths(AsDrawingPaths(drawings.paths));
    if (doc.entries.size() != drawings.paths.size() || window.messages != 0) {
      state.SkipWithError("not every drawing was added");
    }
  }
  ReportFiles(state, drawings);
}

constexpr char kMeasureAddFlag[] = "--measure-add=";

// How much memory adding the whole folder takes at its peak, next to adding only the first
// tenth of it, each measured in a fresh process: adding holds one drawing at a time, so the
// two stay close (the table's rows are all that grows with the number of files).
void BM_BatchAddFilesMemory(benchmark::State& state) {
  DrawingFolder& drawings = Folder();
  const auto peakGrowthAdding = [&](size_t files) -> std::optional<uint64_t> {
    return MeasureInFreshProcess(kMeasureAddFlag + std::to_string(files) + "," + drawings.folder);
  };
  uint64_t all = 0;
  uint64_t tenth = 0;
  for (auto _ : state) {
    const std::optional<uint64_t> measuredTenth =
        peakGrowthAdding(std::max<size_t>(1, drawings.paths.size() / 10));
    const std::optional<uint64_t> measuredAll = peakGrowthAdding(drawings.paths.size());
    if (!measuredTenth || !measuredAll) {
      state.SkipWithError("the measuring process failed");
      return;
    }
    tenth = *measuredTenth;
    all = *measuredAll;
  }
  state.counters["folder_bytes"] = static_cast<double>(drawings.bytes);
  state.counters["largest_file_bytes"] = static_cast<double>(drawings.largestFileBytes);
  state.counters["peak_growth_bytes"] = static_cast<double>(all);
  state.counters["tenth_peak_growth_bytes"] = static_cast<double>(tenth);
}

// Measuring mode: add the first `files` drawings (by name) of `folder` and print by how many
// bytes the peak resident memory grew over what the process held before.
int MeasureAdd(const std::string& argument) {
  const size_t comma = argument.find(',');
  if (comma == std::string::npos) return 2;
  const size_t files = std::stoul(argument.substr(0, comma));
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(argument.substr(comma + 1))) {
    if (entry.path().extension() == ".jww") paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  paths.resize(std::min(files, paths.size()));

  const uint64_t before = ResidentBytes();
  QuietWindow window;
  CTav1Doc doc(platform::Env::Native());
  MemoCommands commands(doc, window);
  commands.AddPaths(AsDrawingPaths(paths));
  const uint64_t peak = PeakResidentBytes();
  if (doc.entries.size() != paths.size() || window.messages != 0) {
    std::fprintf(stderr, "not every drawing was added\n");
    return 1;
  }
  std::printf("%llu\n", static_cast<unsigned long long>(peak > before ? peak - before : 0));
  return 0;
}

// The plain equivalent of "実　行": each file copied into a backup folder, then read and
// written over itself through a temporary file, every write flushed to disk.
void BM_BatchPlainCopyTwice(benchmark::State& state) {
  DrawingFolder& drawings = Folder();
  for (auto _ : state) {
    for (const std::string& path : drawings.paths) {
      const std::string name = std::filesystem::path(path).filename().string();
      CopyDurably(path, drawings.plainBackupFolder + name);
      WriteDurably(path, ReadWholeFile(path));
    }
  }
  ReportFiles(state, drawings);
}

// "実　行" in batches of one drawing: each drawing's files flushed on their own, while the next
// drawing is prepared: what the grouped flushes of BM_BatchExecute save.
void BM_BatchExecuteFileByFile(benchmark::State& state) {
  DrawingFolder& drawings = Folder();
  QuietWindow window;
  CTav1Doc doc(platform::Env::Native());
  MemoCommands commands(doc, window);
  commands.AddPaths(AsDrawingPaths(drawings.paths));
  const DrawingPath backupFolder = BackupFolderFor(doc.entries.front().folder);
  std::vector<size_t> rows(doc.entries.size());
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = i;
  BatchCallbacks callbacks;
  callbacks.backupFolder = [&](const MemoEntry&) { return std::optional<DrawingPath>(backupFolder); };
  callbacks.beforeRow = [](size_t) { return true; };
  callbacks.afterRow = [&](size_t, const RowResult& result) {
    if (result.outcome != ExecuteOutcome::written) state.SkipWithError("a row was not written");
  };
  BatchLimits oneByOne;
  oneByOne.rows = 1;
  oneByOne.firstRows = 1;
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    char line1[16];
    std::snprintf(line1, sizeof line1, "one %06d", run++ % 1000000);
    for (MemoEntry& row : doc.entries) {
      row.line1 = SjisText(line1);
      row.mark1 = Mark::changed;
    }
    state.ResumeTiming();
    ExecuteRowsInBatches(doc, rows, callbacks, oneByOne);
  }
  if (window.messages != 0) state.SkipWithError(("message: " + window.lastMessage).c_str());
  ReportFiles(state, drawings);
}

void BM_BatchExecute(benchmark::State& state) {
  DrawingFolder& drawings = Folder();
  QuietWindow window;
  CTav1Doc doc(platform::Env::Native());
  MemoCommands commands(doc, window);
  commands.AddPaths(AsDrawingPaths(drawings.paths));
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new first line of the same length each run, so the files keep their size.
    char line1[16];
    std::snprintf(line1, sizeof line1, "run %06d", run++ % 1000000);
    for (MemoEntry& row : doc.entries) {
      row.line1 = SjisText(line1);
      row.mark1 = Mark::changed;
    }
    state.ResumeTiming();
    commands.OnExecute();
  }
  for (const MemoEntry& row : doc.entries) {
    if (row.mark1 != Mark::done) state.SkipWithError("a row was not written");
  }
  if (window.messages != 0) state.SkipWithError(("message: " + window.lastMessage).c_str());
  ReportFiles(state, drawings);
}

BENCHMARK(BM_BatchPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchAddFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchAddFilesMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_BatchPlainCopyTwice)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchExecute)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchExecuteFileByFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tav1::bench

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], tav1::bench::kMeasureAddFlag,
                                std::strlen(tav1::bench::kMeasureAddFlag)) == 0) {
    return tav1::bench::MeasureAdd(argv[1] + std::strlen(tav1::bench::kMeasureAddFlag));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
