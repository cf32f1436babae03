// Small runs of every writer (`set` and `apply`, which share the batch execution; the window's
// "実　行"; `restore`), over files in memory, failed at every call they make, or ended there by
// a dead process or a power cut. After each, the next run's recovery, then what must always
// hold: every drawing old or new, every pre-run version in the drawing or in Bak/NAME, every
// "written" that was told true, and nothing left behind but the drawings, their backups and the
// folder's lock file.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "durable/run.h"
#include "memo/add_files.h"
#include "memo/batch_execute.h"
#include "memo/memo_commands.h"
#include "memo/restore.h"
#include "tests/support/drawing_generator.h"
#include "tests/support/faulty_env.h"
#include "tests/support/memory_env.h"
#include "tests/support/recording_window.h"

namespace tav1::test {
namespace {

using platform::Status;

enum class Writer { set, execute, restore };

struct Scenario {
  std::string name;
  Writer writer = Writer::set;
  int drawings = 3;
  bool backup = true;
  bool local = true;        // the drawing's own file may become its backup
  bool bakElsewhere = false;  // Bak on another file system: copies
  bool hardLinked = false;    // d2 has a second name elsewhere: rewritten in place
  bool foreignOwner = false;  // a new file could not get d1's owner: in place
};

// How a run ends.
enum class Ending { failedCall, diedThenCrash, diedThenPowerCut };

const char* EndingName(Ending ending) {
  switch (ending) {
    case Ending::failedCall:
      return "a failed call";
    case Ending::diedThenCrash:
      return "the process ended there";
    case Ending::diedThenPowerCut:
      return "the power went there";
  }
  return "";
}

std::string Name(int k) { return "d" + std::to_string(k) + ".jww"; }

// Made once for the thousands of runs.
std::string Drawing(int k, const std::string& memo) {
  static std::map<std::pair<int, std::string>, std::string> made;
  const auto key = std::make_pair(k, memo);
  if (const auto found = made.find(key); found != made.end()) return found->second;
  DrawingRecipe recipe;
  recipe.memo = memo;
  recipe.entities = 6;
  recipe.blocks = 1;
  recipe.seed = static_cast<uint64_t>(k);
  return made[key] = GenerateDrawingBytes(recipe);
}

class World {
 public:
  explicit World(const Scenario& scenario) {
    env.SetLocal(scenario.local);
    env.MakeFolders("/w");
    if (scenario.bakElsewhere) {
      env.SetVolume("/w/Bak", 2);
    }
    env.MakeFolders("/w/Bak");
    env.MakeFolders("/other");
    for (int k = 1; k <= scenario.drawings; ++k) {
      oldBytes.push_back(Drawing(k, "d" + std::to_string(k) + "\r\ntwo"));
      newBytes.push_back(Drawing(k, "new d" + std::to_string(k) + "\r\ntwo"));
      previousBackups.push_back(Drawing(k, "previous\r\ntwo"));
      env.WriteFile("/w/" + Name(k), oldBytes.back());
      env.WriteFile("/w/Bak/" + Name(k), previousBackups.back());
    }
    if (scenario.hardLinked && scenario.drawings >= 2) env.MakeHardLink("/w/d2.jww", "/other/link.jww");
    if (scenario.foreignOwner) {
      env.SetOwner("/w/d1.jww", 500);
      env.SetCanGiveOwner(false);
    }
  }

  MemoryEnv env;
  std::vector<std::string> oldBytes;
  std::vector<std::string> newBytes;
  std::vector<std::string> previousBackups;
};

// Where a run fails: the call (counted from the writer's first, after the table was read), and
// whether that call fails or the run dies there. `at` 0: nowhere.
struct Fault {
  size_t at = 0;
  bool die = false;
  Status status;
};

void Arm(FaultyEnv& faulty, const Fault& fault) {
  if (fault.at == 0) return;
  const size_t at = faulty.Calls() + fault.at;
  if (fault.die) {
    faulty.dieAt = at;
  } else {
    faulty.failAt = at;
    faulty.failWith = fault.status;
  }
}

struct RunResult {
  std::set<int> told;  // the drawings it told "written" (restored)
  size_t calls = 0;    // the writer's calls, after the table was read
};

RunResult RunWriter(const Scenario& scenario, FaultyEnv& faulty, const Fault& fault) {
  std::set<int> told;
  size_t readingCalls = 0;
  const auto result = [&] { return RunResult{told, faulty.Calls() - readingCalls}; };
  CTav1Doc doc(faulty);
  std::vector<DrawingPath> paths;
  for (int k = 1; k <= scenario.drawings; ++k) paths.emplace_back("/w/" + Name(k));

  if (scenario.writer == Writer::restore) {
    Arm(faulty, fault);
    durable::Run run(faulty);
    for (int k = 1; k <= scenario.drawings; ++k) {
      const RestoreResult result = RestoreFromBackup(run, paths[k - 1], false);
      if (result.outcome == RestoreOutcome::restored) told.insert(k);
    }
    return result();
  }

  // The table as adding makes it, then every line 1 edited.
  AddRules rules;
  rules.naturalOrder = false;
  rules.oneFolder = false;
  rules.skipDuplicates = false;
  rules.keepRejected = true;
  AddFiles(doc, paths, rules, AddCallbacks{});
  for (int k = 1; k <= scenario.drawings; ++k) {
    MemoEntry& row = doc.entries[k - 1];
    row.line1 = SjisText("new d" + std::to_string(k));
    row.mark1 = Mark::changed;
  }
  readingCalls = faulty.Calls();
  Arm(faulty, fault);

  BatchLimits limits;
  limits.firstRows = 2;
  limits.rows = 2;
  if (scenario.writer == Writer::execute) {
    // The window's command, over the same rows.
    RecordingWindow window;
    MemoCommands commands(doc, window);
    commands.OnExecute();
    for (size_t i = 0; i < doc.entries.size(); ++i) {
      if (doc.entries[i].mark1 == Mark::done) told.insert(static_cast<int>(i) + 1);
    }
    return result();
  }
  std::vector<size_t> rows;
  for (size_t i = 0; i < doc.entries.size(); ++i) rows.push_back(i);
  BatchCallbacks callbacks;
  callbacks.backupFolder = [&](const MemoEntry& row) {
    return scenario.backup ? std::optional<DrawingPath>(BackupFolderFor(row.folder)) : std::nullopt;
  };
  callbacks.beforeRow = [](size_t) { return true; };
  callbacks.afterRow = [&](size_t i, const RowResult& result) {
    if (result.outcome == ExecuteOutcome::written) told.insert(static_cast<int>(i) + 1);
  };
  ExecuteRowsInBatches(doc, rows, callbacks, limits);
  return result();
}

// Which version a file holds, by name: what the test compares (and prints).
std::string VersionOf(const std::optional<std::string>& bytes, const World& world, int k) {
  if (!bytes) return "nothing";
  if (*bytes == world.oldBytes[k - 1]) return "old";
  if (*bytes == world.newBytes[k - 1]) return "new";
  if (*bytes == world.previousBackups[k - 1]) return "previous backup";
  return "other bytes (" + std::to_string(bytes->size()) + ")";
}

// What must hold after a run ended early and the next run's recovery.
void CheckWorld(const Scenario& scenario, World& world, const std::set<int>& told,
                const std::string& where) {
  SCOPED_TRACE(where);
  MemoryEnv& env = world.env;
  std::set<std::string> expected{"/w/Bak/.tav1.lock"};
  for (int k = 1; k <= scenario.drawings; ++k) {
    SCOPED_TRACE(Name(k));
    const std::string drawing = "/w/" + Name(k);
    const std::string backup = "/w/Bak/" + Name(k);
    expected.insert(drawing);
    expected.insert(backup);
    const std::string now = VersionOf(env.ReadFile(drawing), world, k);
    const std::string kept = VersionOf(env.ReadFile(backup), world, k);
    const std::string state = now + " with " + kept + " in Bak";
    if (scenario.writer == Writer::restore) {
      // Exchanged or not, never half of it.
      const bool exchanged = now == "previous backup" && kept == "old";
      EXPECT_TRUE(exchanged || (now == "old" && kept == "previous backup")) << state;
      if (told.count(k)) {
        EXPECT_TRUE(exchanged) << "told restored, but " << state;
      }
      continue;
    }
    if (!scenario.backup) {
      EXPECT_TRUE((now == "old" || now == "new") && kept == "previous backup") << state;
    } else {
      // The pre-run version survives in the drawing or as its backup.
      EXPECT_TRUE((now == "new" && kept == "old") ||
                  (now == "old" && (kept == "previous backup" || kept == "old")))
          << state;
    }
    if (told.count(k)) {
      EXPECT_EQ(now, "new") << "told written";
    }
  }
  if (scenario.hardLinked && scenario.drawings >= 2) {
    expected.insert("/other/link.jww");
    EXPECT_TRUE(env.ReadFile("/other/link.jww") == env.ReadFile("/w/d2.jww")) << "the link split";
  }
  for (const auto& [path, bytes] : env.Snapshot("/")) {
    EXPECT_TRUE(expected.count(path)) << path << " left behind";
  }
}

void RunEverywhere(const Scenario& scenario) {
  SCOPED_TRACE(scenario.name);
  // The clean run: how many calls there are, and that it writes everything.
  size_t calls = 0;
  {
    World world(scenario);
    FaultyEnv faulty(world.env);
    const RunResult clean = RunWriter(scenario, faulty, Fault{});
    const std::set<int>& told = clean.told;
    calls = clean.calls;
    EXPECT_EQ(told.size(), static_cast<size_t>(scenario.drawings)) << "the clean run";
    CheckWorld(scenario, world, told, "the clean run");
  }
  ASSERT_GT(calls, 0u);

  const std::vector<Status> failures = {
      Status::Error(Status::ioError, "Input/output error (injected)", 5),
      Status::Error(Status::diskFull, "No space left on device (injected)", 28),
      Status::Error(Status::notFound, "No such file or directory (injected)", 2),
  };
  for (size_t k = 1; k <= calls; ++k) {
    for (const Ending ending : {Ending::failedCall, Ending::diedThenCrash, Ending::diedThenPowerCut}) {
      const size_t kinds = ending == Ending::failedCall ? failures.size() : 1;
      for (size_t f = 0; f < kinds; ++f) {
        World world(scenario);
        FaultyEnv faulty(world.env);
        const std::set<int> told =
            RunWriter(scenario, faulty, Fault{k, ending != Ending::failedCall, failures[f]}).told;
        if (ending == Ending::diedThenCrash) world.env.Crash();
        if (ending == Ending::diedThenPowerCut) world.env.PowerCut();
        const std::string where = std::string(EndingName(ending)) + " at call " + std::to_string(k) +
                                  (ending == Ending::failedCall ? " (" + failures[f].Message() + ")" : "");
        // The next run in that folder: its recovery, with nothing failing.
        {
          durable::Run next(world.env);
          platform::Result<durable::Session*> entered = next.Enter("/w/Bak");
          ASSERT_TRUE(entered) << where << ": " << entered.GetStatus().Message();
          EXPECT_TRUE(next.EndIdleSessions().IsOk()) << where;
        }
        CheckWorld(scenario, world, told, where);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

TEST(EveryCallTest, SetWithKeptBackupsAcrossBatches) {
  RunEverywhere({"set, kept backups", Writer::set, 5, true, true});
}

TEST(EveryCallTest, SetWithCopiedBackups) {
  Scenario scenario{"set, copies (no local file system)", Writer::set, 4, true, false};
  RunEverywhere(scenario);
  scenario.name = "set, copies (Bak elsewhere)";
  scenario.local = true;
  scenario.bakElsewhere = true;
  RunEverywhere(scenario);
}

TEST(EveryCallTest, SetWithoutBackups) {
  RunEverywhere({"set --no-backup", Writer::set, 3, false, true});
}

TEST(EveryCallTest, SetRewritesHardLinkedAndForeignOwnedDrawingsInPlace) {
  Scenario scenario{"set, in place", Writer::set, 3, true, true};
  scenario.hardLinked = true;
  scenario.foreignOwner = true;
  RunEverywhere(scenario);
}

TEST(EveryCallTest, TheWindowsExecute) {
  RunEverywhere({"実　行", Writer::execute, 3, true, true});
}

TEST(EveryCallTest, Restore) {
  RunEverywhere({"restore, kept", Writer::restore, 2, true, true});
  RunEverywhere({"restore, copies", Writer::restore, 2, true, false});
  Scenario inPlace{"restore, in place", Writer::restore, 2, true, true};
  inPlace.hardLinked = true;
  RunEverywhere(inPlace);
}

}  // namespace
}  // namespace tav1::test
