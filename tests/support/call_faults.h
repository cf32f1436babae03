// Faults chosen by what a call does, for FaultyEnv::fault: a call's description ("rename
// /w/.d1.jww.tav1-3f09.new -> /w/d1.jww") taken apart into its verb and paths, tests of the
// files a writer makes (a drawing's new version, its old version on its way into Bak, a
// journal), and rules that fail the Nth call such a test takes, or every one, or run something
// just before it (another program at work).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"
#include "tests/support/faulty_env.h"

namespace tav1::test {

struct Call {
  std::string verb;  // "write", "rename", "sync folder", "open for reading"...
  std::string path;  // the file or folder it is about
  std::string to;    // the second path of a copy, a rename, a replace, a link
};
Call ParseCall(std::string_view description);

// ---- which paths
using PathTest = std::function<bool(const std::string& path)>;
// Whose last name is `name`.
PathTest Named(std::string name);
// The new version a writer makes beside drawing `name` (".NAME.tav1-TOKEN.new"), and the old
// version it puts in the backup folder under a name of its own (".NAME.tav1-TOKEN.old"), before
// that becomes the backup. Any drawing's when `name` is empty.
PathTest NewVersionOf(std::string name = {});
PathTest OldVersionOf(std::string name = {});
// A run's journal in a backup folder.
PathTest AJournal();
// In a folder whose last name is `folder` ("Bak").
PathTest In(std::string folder);

// ---- which calls
using CallTest = std::function<bool(const Call&)>;
// Calls of `verb` whose path (and second path) pass the tests given.
CallTest Is(std::string verb, PathTest path = {}, PathTest to = {});
CallTest Either(CallTest a, CallTest b);
// Calls that make, change or remove a file or a name (a lock too: it makes its file).
CallTest ChangesFiles();
// The calls that make a drawing's old version in the backup folder under its own name: a
// second name of the drawing's file, or a new file for a copy of it.
CallTest MakesOldVersion(std::string name = {});

// ---- rules for FaultyEnv::fault
using FaultRule = std::function<std::optional<platform::Status>(const std::string& call)>;

// What an injected failure says: "Input/output error (injected)" unless told otherwise.
platform::Status Injected(platform::Status::Kind kind = platform::Status::ioError,
                          std::string message = "Input/output error (injected)");
// The Nth call (from 1) that `test` takes fails.
FaultRule FailNth(CallTest test, size_t n, platform::Status failure = Injected());
// Every call that `test` takes fails; with `after`, only those after a call `after` took.
FaultRule FailEvery(CallTest test, platform::Status failure = Injected(), CallTest after = {});
// Memory runs out (std::bad_alloc is raised) at the Nth call that `test` takes.
FaultRule OutOfMemoryAt(CallTest test, size_t n);
// `rule`, counting in `fired` the calls it fails (or raises at). `fired` must outlive the rule's
// use.
FaultRule Noting(FaultRule rule, size_t& fired);
// `action` runs just before the first call that `test` takes (which then goes on as asked), or
// the first after a call that `after` took.
FaultRule RunBefore(CallTest test, std::function<void()> action, CallTest after = {});

// How many calls in `env`'s log (FaultyEnv::keepLog), from its line `from` on, `test` takes.
size_t CountCalls(const FaultyEnv& env, const CallTest& test, size_t from = 0);

}  // namespace tav1::test
