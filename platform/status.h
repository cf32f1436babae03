// The outcome of a call into the operating system, as a value: ok, or what went wrong (a kind
// the callers decide by, one line of text that ends with the system's own words, and the
// system's error number). Result<T> is a value or such a failure. Every call of the platform
// layer answers with one of the two; nothing is raised and nothing comes back through an
// out-parameter.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace platform {

class Status {
 public:
  enum Kind {
    ok,
    notFound,       // the path names nothing
    alreadyExists,  // something has the name that was to be made
    accessDenied,   // permissions, a read-only file or file system
    notRegular,     // a folder, device, pipe or socket where a file was expected
    notDirectory,   // something else where a folder was expected
    inUse,          // another program holds the file open (Windows)
    busy,           // a lock that another run holds
    diskFull,
    interrupted,  // the run was asked to stop
    ioError,      // anything else the system reported
  };

  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(Kind kind, std::string message, int osError = 0) {
    assert(kind != ok);
    return Status(kind, std::move(message), osError);
  }

  bool IsOk() const { return m_kind == ok; }
  Kind GetKind() const { return m_kind; }
  const std::string& Message() const { return m_message; }
  int OsError() const { return m_osError; }

  // The same failure, its message led by `context` ("cannot copy a.jww: " + message).
  Status WithContext(const std::string& context) const {
    if (IsOk()) return *this;
    return Status(m_kind, context + ": " + m_message, m_osError);
  }

 private:
  Status(Kind kind, std::string message, int osError)
      : m_kind(kind), m_message(std::move(message)), m_osError(osError) {}

  Kind m_kind = ok;
  std::string m_message;
  int m_osError = 0;
};

// A value, or the Status (not ok) of why there is none.
template <typename T>
class Result {
 public:
  Result(T value) : m_value(std::move(value)) {}  // NOLINT: a value converts, as a return
  Result(Status failure) : m_status(std::move(failure)) { assert(!m_status.IsOk()); }  // NOLINT

  bool IsOk() const { return m_value.has_value(); }
  explicit operator bool() const { return IsOk(); }
  const Status& GetStatus() const { return m_status; }

  T& Value() {
    assert(IsOk());
    return *m_value;
  }
  const T& Value() const {
    assert(IsOk());
    return *m_value;
  }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }
  T& operator*() { return Value(); }
  const T& operator*() const { return Value(); }

 private:
  std::optional<T> m_value;
  Status m_status;
};

}  // namespace platform
