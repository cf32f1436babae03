// The entity list of a long drawing walked on two threads (see SharedWalk in list_scan.h).
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "format/exceptions.h"
#include "format/file.h"
#include "format/helper_thread.h"
#include "format/list_scanner.h"

namespace jww::list_walk {
namespace {

// Where a helper walk stood after a number of whole elements.
struct HelperMark {
  uint64_t elements = 0;  // walked from where it began
  uint64_t offset = 0;    // of the file, after them
  uint64_t numbers = 0;   // object and class numbers they took
  bool savedAsIs = true;  // as ListScanner::SavedAsIs, over them alone
};

// The file read from an offset on through ReadAt, leaving the file's own position alone.
class ReaderAtOffset final : public CFile {
 public:
  ReaderAtOffset(CFile& file, uint64_t offset) : m_file(file), m_offset(offset) {}

  size_t Read(void* buffer, size_t count) override {
    const size_t delivered = m_file.ReadAt(m_offset, buffer, count);
    m_offset += delivered;
    return delivered;
  }
  void Write(const void*, size_t) override {
    throw CNotSupportedException("writing through a second reader of " + m_file.GetFilePath());
  }
  uint64_t GetLength() const override { return m_file.GetLength(); }
  void Close() override {}
  const std::string& GetFilePath() const override { return m_file.GetFilePath(); }

 private:
  CFile& m_file;
  uint64_t m_offset;
};

// The helper of a shared walk (see SharedWalk): it looks for an element boundary from `from`
// on, walks from there and records its progress, until its walk ends or it is stopped.
class HelperWalk {
 public:
  HelperWalk(CFile& file, uint64_t from, uint32_t version, const ClassRegistry& registry,
             std::vector<ClassNumber> classes, const SharedWalk& sharing)
      : m_file(file),
        m_from(from),
        m_version(version),
        m_registry(registry),
        m_classes(std::move(classes)),
        m_sharing(sharing) {}

  HelperWalk(const HelperWalk&) = delete;
  HelperWalk& operator=(const HelperWalk&) = delete;

  ~HelperWalk() {
    m_stop.store(true, std::memory_order_relaxed);
    if (m_thread.joinable()) m_thread.join();
  }

  // False when no thread could be started for it: nothing is shared then.
  bool Start() {
    if (!m_sharing.onThread) {
      Run();
      return true;
    }
    try {
      m_thread = StartHelperThreadElsewhere([this] { Run(); });
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }

  // Where it began to walk, once it found a place; nullopt while it looks, or when it found
  // none.
  std::optional<uint64_t> Began() const {
    const uint64_t began = m_began.load(std::memory_order_acquire);
    if (began == kNotYet) return std::nullopt;
    return began;
  }

  // Stops it; the last mark it recorded at most `elements` elements after where it began.
  std::optional<HelperMark> Stop(uint64_t elements) {
    m_stop.store(true, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto after = std::upper_bound(
        m_marks.begin(), m_marks.end(), elements,
        [](uint64_t count, const HelperMark& mark) { return count < mark.elements; });
    if (after == m_marks.begin()) return std::nullopt;
    return *std::prev(after);
  }

 private:
  static constexpr uint64_t kNotYet = UINT64_MAX;

  void Run() noexcept {
    try {
      Walk();
    } catch (...) {
      // Whatever stopped it, the marks recorded so far hold.
    }
  }

  void Walk() {
    ReaderAtOffset reader(m_file, m_from);
    ScanStream stream(reader, m_buffer, m_from, std::string_view(), false);
    if (!stream.Fill(stream.Begin(), 1)) return;
    const char* const window = stream.Begin();
    const size_t inWindow = static_cast<size_t>(stream.End() - window);

    // The first place from which enough elements in a row load, within the window.
    ListScanner trial(std::string_view(window, inWindow), 0, m_version, m_registry);
    trial.KnowOnly(m_classes);
    const size_t searchEnd =
        static_cast<size_t>(std::min<uint64_t>(inWindow, m_sharing.bytesToSearch));
    const auto never = [](uint64_t) { return true; };
    size_t at = 0;
    for (;; ++at) {
      if (at >= searchEnd || m_stop.load(std::memory_order_relaxed)) return;
      if (!trial.AtKnownClassTag(window + at)) continue;
      trial.MoveTo(window + at);
      const uint64_t wanted = m_sharing.elementsToBegin;
      if (trial.WalkElements(wanted, UINT64_MAX, never) == wanted) break;
    }

    ListScanner walker(stream, m_version, m_registry);
    walker.KnowOnly(std::move(m_classes));
    walker.MoveTo(window + at);
    m_began.store(m_from + at, std::memory_order_release);
    walker.WalkElements(UINT64_MAX, std::max<uint64_t>(m_sharing.elementsPerMark, 1),
                        [&](uint64_t walked) {
                          const HelperMark mark{walked, stream.OffsetOf(walker.Cursor()),
                                                walker.NumbersTaken(), walker.SavedAsIs()};
                          std::lock_guard<std::mutex> lock(m_mutex);
                          m_marks.push_back(mark);
                          return !m_stop.load(std::memory_order_relaxed);
                        });
  }

  CFile& m_file;
  const uint64_t m_from;
  const uint32_t m_version;
  const ClassRegistry& m_registry;
  std::vector<ClassNumber> m_classes;
  const SharedWalk m_sharing;
  ByteBuffer m_buffer;
  std::atomic<uint64_t> m_began{kNotYet};
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::vector<HelperMark> m_marks;  // by m_mutex
  std::thread m_thread;             // last: started once the rest is in place
};

}  // namespace

bool ListScanner::SharedList(uint64_t* elements, const SharedWalk& sharing) {
  const uint64_t listBegin = Offset();
  uint32_t count = 0;
  if (!Count(count)) return false;
  *elements = count;
  if (count > RemainingInFile() / kWordBytes) return false;

  // What the walk waits for next: a place in the file, and what it then does.
  enum class Next { startHelper, askWhereItBegan, meetIt, nothing };
  Next next = Next::startHelper;
  uint64_t nextAt = listBegin + sharing.startAfterBytes;
  std::unique_ptr<HelperWalk> helper;
  uint64_t meetAt = 0;
  const auto nothingMore = [&] {
    next = Next::nothing;
    nextAt = UINT64_MAX;
  };

  for (uint32_t i = 0; i < count; ++i) {
    while (Offset() >= nextAt) {
      switch (next) {
        case Next::startHelper: {
          const uint64_t here = Offset();
          // The helper gets somewhat less than half of what is left: it starts later (a thread
          // and a buffer of its own take a millisecond or two).
          const uint64_t left = m_stream->FileLength() - std::min(here, m_stream->FileLength());
          const uint64_t from = here + left / 7 * 4;
          try {
            helper = std::make_unique<HelperWalk>(m_stream->File(), from, m_version, m_registry,
                                                  m_classes, sharing);
          } catch (const std::bad_alloc&) {
            nothingMore();
            break;
          }
          if (!helper->Start()) {
            helper.reset();
            nothingMore();
            break;
          }
          next = Next::askWhereItBegan;
          nextAt = from;
          break;
        }
        case Next::askWhereItBegan:
          if (const std::optional<uint64_t> began = helper->Began()) {
            next = Next::meetIt;
            nextAt = meetAt = *began;
          } else {
            helper->Stop(0);
            nothingMore();
          }
          break;
        case Next::meetIt: {
          nothingMore();
          // Past the helper's first element without stepping onto it: its guess was wrong.
          if (Offset() != meetAt) {
            helper->Stop(0);
            break;
          }
          const std::optional<HelperMark> mark = helper->Stop(count - i);
          if (!mark || mark->numbers > CArchive::kMaxNumber - m_nextNumber) break;
          i += static_cast<uint32_t>(mark->elements);
          m_elementsTakenOver = mark->elements;
          m_nextNumber += static_cast<uint32_t>(mark->numbers);
          m_savedAsIs &= mark->savedAsIs;
          m_stream->JumpTo(mark->offset);
          m_cursor = m_stream->Begin();
          m_end = m_stream->End();
          break;
        }
        case Next::nothing:
          break;
      }
    }
    if (i == count) break;
    const size_t length = KnownElementLength();
    if (length != 0 && TakeNumber()) {
      m_cursor += length;
      continue;
    }
    if (!Element(0)) return false;
  }
  return true;
}

}  // namespace jww::list_walk
