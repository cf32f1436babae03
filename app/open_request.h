// The message by which a second start of tav1 hands its drawings to the window that runs
// already (single_instance.h): a header line, then each drawing's absolute native path
// followed by a zero byte, then one more zero byte. The running window answers with kAnswer
// once it has the whole message. Paths are the file system's bytes, whatever their encoding,
// and can hold no zero byte, so the zero ends them safely.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <string>
#include <vector>

namespace tav1 {

inline constexpr char kOpenRequestHeader[] = "tav1 open 1\n";
inline constexpr char kOpenRequestAnswer[] = "tav1 taken\n";
// A command line holds far less (the system's limit on arguments is 2 MB); a message beyond
// this is no request of ours.
inline constexpr size_t kOpenRequestMaxBytes = size_t{16} << 20;

QByteArray EncodeOpenRequest(const std::vector<std::string>& nativePaths);

// Reads one request as its bytes arrive, in pieces of any size.
class OpenRequestReader {
 public:
  enum class State { incomplete, complete, invalid };

  // Takes the next bytes. Once complete or invalid, further bytes change nothing.
  State Feed(const QByteArray& bytes);
  State Current() const { return m_state; }
  // The paths of a complete request, in the order sent.
  const std::vector<std::string>& Paths() const { return m_paths; }
  // Why the request is invalid, for the log.
  const std::string& Problem() const { return m_problem; }

 private:
  State Fail(std::string problem);

  State m_state = State::incomplete;
  QByteArray m_buffer;
  size_t m_received = 0;
  bool m_headerRead = false;
  std::vector<std::string> m_paths;
  std::string m_problem;
};

}  // namespace tav1
