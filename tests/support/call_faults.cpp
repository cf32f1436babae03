/*
 * Recognises file operations by their text descriptions and makes chosen ones fail, run out of
 * memory or set off an action. A rule receives a description, ParseCall splits it into a Call, and
 * a CallTest built from smaller path tests decides whether the rule applies. A rule returns
 * nothing to let the call go on, or the failure to inject. Counts and flags that must last between
 * calls sit behind shared pointers, so copies of one rule share their progress.
 */
#include "tests/support/call_faults.h"

#include <array>
#include <memory>
#include <new>
#include <utility>

namespace tav1::test {

namespace {

// Longer verbs first, where one begins another ("info of open" before "info").
constexpr std::array<std::string_view, 25> kVerbs = {
    "open for reading", "open for update", "may create in", "info of open", "identity of",
    "sync folder", "make folder", "link info", "real path", "may write", "truncate", "create",
    "rename", "replace", "remove", "close", "write", "copy", "link", "info", "list", "lock",
    "read", "seek", "sync"};

std::string LastName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts the path at its last separator, then takes the last name of what is left: "/w/Bak/d1.jww"
// gives "/w/Bak", then "Bak". A path without a separator gives an empty string.
std::string FolderName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return {};
  return LastName(path.substr(0, slash));
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// ".NAME.tav1-TOKEN.ENDING", NAME being `name` when it is not empty.
PathTest MadeFor(std::string name, std::string ending) {
  return [name = std::move(name), ending = "." + std::move(ending)](const std::string& path) {
    const std::string last = LastName(path);
    if (last.empty() || last.front() != '.' || !EndsWith(last, ending)) return false;
    // For ".d1.jww.tav1-3f09.new" the mark is at 7, so the six characters after the first dot,
    // "d1.jww", are compared with the name. A mark at 0 leaves no room for a name and is refused.
    const size_t mark = last.rfind(".tav1-");
    if (mark == std::string::npos || mark == 0) return false;
    return name.empty() || last.substr(1, mark - 1) == name;
  };
}

}  // namespace

Call ParseCall(std::string_view description) {
  Call call;
  // The first verb that fits wins, and a space must follow it. A description that starts with none
  // of them keeps an empty verb and goes whole into the paths.
  for (const std::string_view verb : kVerbs) {
    if (description.size() > verb.size() && description.substr(0, verb.size()) == verb &&
        description[verb.size()] == ' ') {
      call.verb = std::string(verb);
      description.remove_prefix(verb.size() + 1);
      break;
    }
  }
  const size_t arrow = description.find(" -> ");
  call.path = std::string(description.substr(0, arrow));
  if (arrow != std::string_view::npos) call.to = std::string(description.substr(arrow + 4));
  return call;
}

PathTest Named(std::string name) {
  return [name = std::move(name)](const std::string& path) { return LastName(path) == name; };
}

PathTest NewVersionOf(std::string name) { return MadeFor(std::move(name), "new"); }

PathTest OldVersionOf(std::string name) { return MadeFor(std::move(name), "old"); }

PathTest AJournal() {
  return [](const std::string& path) { return LastName(path).rfind(".tav1-journal-", 0) == 0; };
}

PathTest In(std::string folder) {
  return [folder = std::move(folder)](const std::string& path) { return FolderName(path) == folder; };
}

// An unset path test accepts anything. A given `to` test also runs on calls without a second path,
// and then sees an empty string.
CallTest Is(std::string verb, PathTest path, PathTest to) {
  return [verb = std::move(verb), path = std::move(path), to = std::move(to)](const Call& call) {
    return call.verb == verb && (!path || path(call.path)) && (!to || to(call.to));
  };
}

CallTest Either(CallTest a, CallTest b) {
  return [a = std::move(a), b = std::move(b)](const Call& call) { return a(call) || b(call); };
}

CallTest ChangesFiles() {
  return [](const Call& call) {
    for (const std::string_view verb : {"create", "write", "truncate", "copy", "identity of",
                                        "rename", "replace", "link", "remove", "make folder",
                                        "lock", "open for update"}) {
      if (call.verb == verb) return true;
    }
    return false;
  };
}

CallTest MakesOldVersion(std::string name) {
  return Either(Is("link", {}, OldVersionOf(name)), Is("create", OldVersionOf(name)));
}

platform::Status Injected(platform::Status::Kind kind, std::string message) {
  return platform::Status::Error(kind, std::move(message), 5);
}

FaultRule FailNth(CallTest test, size_t n, platform::Status failure) {
  auto seen = std::make_shared<size_t>(0);
  return [test = std::move(test), n, failure = std::move(failure),
          seen](const std::string& description) -> std::optional<platform::Status> {
    if (!test(ParseCall(description))) return std::nullopt;
    // Only calls the test takes move the count, and it runs on past n, so one call fails and later
    // ones pass again.
    if (++*seen == n) return failure;
    return std::nullopt;
  };
}

FaultRule FailEvery(CallTest test, platform::Status failure, CallTest after) {
  // Has to be worked out before `after` is moved into the rule. Without an `after` the rule is
  // armed from the start.
  auto armed = std::make_shared<bool>(!after);
  return [test = std::move(test), failure = std::move(failure), after = std::move(after),
          armed](const std::string& description) -> std::optional<platform::Status> {
    const Call call = ParseCall(description);
    // Checked before arming, so the call that arms the rule is itself let through, even if `test`
    // takes it too.
    if (*armed && test(call)) return failure;
    if (after && after(call)) *armed = true;
    return std::nullopt;
  };
}

FaultRule OutOfMemoryAt(CallTest test, size_t n) {
  auto seen = std::make_shared<size_t>(0);
  return [test = std::move(test), n, seen](const std::string& description)
             -> std::optional<platform::Status> {
    if (test(ParseCall(description)) && ++*seen == n) throw std::bad_alloc();
    return std::nullopt;
  };
}

FaultRule Noting(FaultRule rule, size_t& fired) {
  return [rule = std::move(rule), &fired](const std::string& description) {
    try {
      std::optional<platform::Status> failure = rule(description);
      if (failure) ++fired;
      return failure;
    } catch (...) {
      // An exception counts as a fault and still goes on to the caller, which is how an
      // OutOfMemoryAt rule is noted.
      ++fired;
      throw;
    }
  };
}

FaultRule RunBefore(CallTest test, std::function<void()> action, CallTest after) {
  auto armed = std::make_shared<bool>(!after);
  auto done = std::make_shared<bool>(false);
  return [test = std::move(test), action = std::move(action), after = std::move(after), armed,
          done](const std::string& description) -> std::optional<platform::Status> {
    if (*done) return std::nullopt;
    const Call call = ParseCall(description);
    if (*armed && test(call)) {
      *done = true;
      // `done` is already set here, so calls the action makes that come back through this rule
      // pass straight by instead of starting it again.
      action();
    } else if (after && after(call)) {
      *armed = true;
    }
    return std::nullopt;
  };
}

size_t CountCalls(const FaultyEnv& env, const CallTest& test, size_t from) {
  size_t count = 0;
  const std::vector<std::string>& log = env.Log();
  for (size_t k = from; k < log.size(); ++k) {
    // Each line is the call's number, a space and its description.
    const std::string& line = log[k];
    // For "12 rename /a -> /b" the space is at 2 and parsing starts at 3. A line without a space
    // is parsed whole, since npos + 1 wraps to 0.
    const size_t space = line.find(' ');
    if (test(ParseCall(std::string_view(line).substr(space + 1)))) ++count;
  }
  return count;
}

}  // namespace tav1::test
