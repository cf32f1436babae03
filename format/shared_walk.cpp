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
#include <utility>
#include <vector>

#include "format/exceptions.h"
#include "format/file.h"
#include "format/helper_thread.h"
#include "format/list_scanner.h"

namespace jww::list_walk {
namespace {

// Where a helper walk stood after a number of whole elements of one stretch.
struct HelperMark {
  uint64_t elements = 0;     // walked from where the stretch began
  uint64_t offset = 0;       // of the file, after them
  uint64_t numbers = 0;      // object and class numbers they took
  bool savedAsIs = true;     // as ListScanner::SavedAsIs, over them alone
  size_t assumedClasses = 0;  // how many of the helper's assumed classes they rest on
};

// A class number the helper took for a class of some shape, having met it before it knew it.
struct AssumedClass {
  uint32_t number = kNoClass;
  Shape shape = Shape::base;
};

// A run of elements the helper walked one after the other, from the element boundary it
// made out at `begin`.
struct Stretch {
  uint64_t begin = 0;
  std::vector<HelperMark> marks;
  bool open = true;  // the helper is still walking it
};

// What the walk may take over at the beginning of a stretch.
struct TakeOver {
  std::optional<HelperMark> mark;      // the last one within the list, if any
  std::vector<AssumedClass> assumed;   // the classes that mark rests on
  bool helperStillThere = false;       // the helper walks this stretch still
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
  bool ReadsAtOffsets() const override { return true; }
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    return m_file.ReadAt(offset, buffer, count);
  }

 private:
  CFile& m_file;
  uint64_t m_offset;
};

// The helper of a shared walk (see SharedWalk). From `from` on it looks for a place from which
// enough elements load in a row and walks from there, recording its progress; where an
// element does not load it ends the stretch and looks again just after that element's first
// byte. A class number it does not know (the class was declared before it began) it takes
// for the one class shape under which the following elements load, and notes that guess.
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
    Stop();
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

  void Stop() { m_stop.store(true, std::memory_order_relaxed); }

  // The first stretch that begins at `atLeast` or after. Nullopt when there is none yet;
  // `ahead` then tells whether the helper is still at work beyond `atLeast`, so that one may
  // still come.
  std::optional<uint64_t> NextStretch(uint64_t atLeast, bool& ahead) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Stretch& stretch : m_stretches) {
      if (stretch.begin >= atLeast) return stretch.begin;
    }
    ahead = !m_done && m_position > atLeast;
    return std::nullopt;
  }

  // At the beginning of the stretch at `begin`: its last mark at most `elements` elements in.
  TakeOver TakeOverAt(uint64_t begin, uint64_t elements) {
    TakeOver result;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Stretch& stretch : m_stretches) {
      if (stretch.begin != begin) continue;
      result.helperStillThere = stretch.open && !m_done;
      const auto after = std::upper_bound(
          stretch.marks.begin(), stretch.marks.end(), elements,
          [](uint64_t count, const HelperMark& mark) { return count < mark.elements; });
      if (after == stretch.marks.begin()) return result;
      result.mark = *std::prev(after);
      result.assumed.assign(m_assumed.begin(),
                            m_assumed.begin() + static_cast<std::ptrdiff_t>(result.mark->assumedClasses));
      return result;
    }
    return result;
  }

 private:
  void Run() noexcept {
    try {
      Walk();
    } catch (...) {
      // Whatever stopped it, what it recorded so far holds.
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_stretches.empty()) m_stretches.back().open = false;
    m_done = true;
  }

  bool Stopped() const { return m_stop.load(std::memory_order_relaxed); }

  // The window of `stream` moved to begin at `offset` and filled; false at the end of the file.
  static bool WindowAt(ScanStream& stream, uint64_t offset) {
    stream.JumpTo(offset);
    return stream.Fill(stream.Begin(), 1);
  }

  // Whether `wanted` elements load in a row from `at` in the window with `classes` known,
  // where each class number the walk does not know may stand for any class shape: the shapes
  // under which they do are appended to `guessed` (the first that works, for each). At most
  // `guesses` numbers are guessed.
  bool LoadInARow(const ScanStream& stream, const char* at, std::vector<ClassNumber> classes,
                  uint64_t wanted, int guesses, std::vector<AssumedClass>& guessed) const {
    const char* const window = stream.Begin();
    ListScanner trial(std::string_view(window, static_cast<size_t>(stream.End() - window)),
                      static_cast<uint64_t>(at - window), m_version, m_registry);
    trial.KnowOnly(classes);
    if (trial.WalkElements(wanted, UINT64_MAX, [](uint64_t) { return true; }) == wanted) {
      return true;
    }
    const uint32_t unknown = trial.Stopped().unknownClass;
    if (unknown == kNoClass || guesses == 0 || Stopped()) return false;
    for (size_t k = 0; k < kShapes; ++k) {
      const Shape shape = static_cast<Shape>(k);
      std::vector<ClassNumber> withGuess = classes;
      withGuess.push_back(trial.Assumed(unknown, shape));
      const size_t guessedBefore = guessed.size();
      guessed.push_back(AssumedClass{unknown, shape});
      if (LoadInARow(stream, at, std::move(withGuess), wanted, guesses - 1, guessed)) return true;
      guessed.resize(guessedBefore);
    }
    return false;
  }

  // Where in the window, from its beginning, a stretch can begin, with the class shapes
  // guessed for it; nullopt when nowhere within the bytes it searches.
  std::optional<size_t> FindBeginning(const ScanStream& stream, const ListScanner& walker,
                                      std::vector<AssumedClass>& guessed) const {
    const char* const window = stream.Begin();
    const size_t inWindow = static_cast<size_t>(stream.End() - window);
    const size_t searchEnd =
        static_cast<size_t>(std::min<uint64_t>(inWindow, m_sharing.bytesToSearch));
    ListScanner tags(std::string_view(window, inWindow), 0, m_version, m_registry);
    tags.KnowOnly(walker.Classes());
    for (size_t at = 0; at < searchEnd && !Stopped(); ++at) {
      if (!tags.AtKnownClassTag(window + at)) continue;
      guessed.clear();
      if (LoadInARow(stream, window + at, walker.Classes(), m_sharing.elementsToBegin,
                     kMostGuessesToBegin, guessed)) {
        return at;
      }
    }
    return std::nullopt;
  }

  // Takes the guessed shapes as the classes' from here on.
  void Assume(ListScanner& walker, const std::vector<AssumedClass>& guessed) {
    if (guessed.empty()) return;
    for (const AssumedClass& guess : guessed) walker.Assume(guess.number, guess.shape);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_assumed.insert(m_assumed.end(), guessed.begin(), guessed.end());
    m_assumedCount = m_assumed.size();
  }

  void Walk() {
    ReaderAtOffset reader(m_file, m_from);
    ScanStream stream(reader, m_buffer, m_from, std::string_view(), false);
    ListScanner walker(stream, m_version, m_registry);
    walker.KnowOnly(std::move(m_classes));
    const uint64_t perMark = std::max<uint64_t>(m_sharing.elementsPerMark, 1);

    int shortStretches = 0;
    for (uint64_t lookFrom = m_from; !Stopped() && shortStretches < kMostShortStretches;) {
      SetPosition(lookFrom);
      if (!WindowAt(stream, lookFrom)) return;
      std::vector<AssumedClass> guessed;
      const std::optional<size_t> found = FindBeginning(stream, walker, guessed);
      if (!found) return;
      Assume(walker, guessed);
      const uint64_t begin = lookFrom + *found;
      walker.MoveToWindow(stream.Begin() + *found);
      walker.Restart();
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stretches.push_back(Stretch{begin, {}, true});
        m_position = begin;
      }

      uint64_t walked = 0;  // elements of this stretch before the current WalkElements
      for (;;) {
        walked += walker.WalkElements(UINT64_MAX, perMark, [&](uint64_t count) {
          const HelperMark mark{walked + count, stream.OffsetOf(walker.Cursor()),
                                walker.NumbersTaken(), walker.SavedAsIs(), m_assumedCount};
          std::lock_guard<std::mutex> lock(m_mutex);
          m_stretches.back().marks.push_back(mark);
          m_position = mark.offset;
          return !Stopped();
        });
        if (Stopped()) return;
        const ListScanner::Stop stop = walker.Stopped();
        if (stop.unknownClass == kNoClass || !WindowAt(stream, stop.at)) break;
        std::vector<AssumedClass> guessed;
        if (!LoadInARow(stream, stream.Begin(), walker.Classes(), m_sharing.elementsToBegin + 1,
                        kMostGuesses, guessed)) {
          break;
        }
        Assume(walker, guessed);
        walker.RewindToStop();
        walker.MoveToWindow(stream.Begin());
      }
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stretches.back().open = false;
        shortStretches = m_stretches.back().marks.empty() ? shortStretches + 1 : 0;
      }
      lookFrom = walker.Stopped().at + 1;
    }
  }

  void SetPosition(uint64_t offset) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_position = offset;
  }

  CFile& m_file;
  const uint64_t m_from;
  const uint32_t m_version;
  const ClassRegistry& m_registry;
  std::vector<ClassNumber> m_classes;
  const SharedWalk m_sharing;
  ByteBuffer m_buffer;
  // Class numbers guessed at once, at most: every guess multiplies the trials. Where a
  // stretch may begin is tried at many places, most of them not an element at all.
  static constexpr int kMostGuesses = 3;
  static constexpr int kMostGuessesToBegin = 1;
  // Stretches in a row that end before their first mark, after which the helper gives up: it
  // has most likely walked past the end of the list.
  static constexpr int kMostShortStretches = 4;

  size_t m_assumedCount = 0;  // the helper's own copy of m_assumed.size()
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  // By m_mutex:
  std::vector<Stretch> m_stretches;
  std::vector<AssumedClass> m_assumed;
  uint64_t m_position = 0;  // how far it has come
  bool m_done = false;
  std::thread m_thread;  // last: started once the rest is in place
};

}  // namespace

bool ListScanner::SharedList(uint64_t* elements, const SharedWalk& sharing) {
  const uint64_t listBegin = Offset();
  uint32_t count = 0;
  if (!Count(count)) return false;
  *elements = count;
  if (count > RemainingInFile() / kWordBytes) return false;

  // What the walk waits for next: a place in the file, and what it then does there.
  enum class Next { startHelper, findStretch, meetStretch, nothing };
  Next next = Next::startHelper;
  uint64_t nextAt = listBegin + sharing.startAfterBytes;
  std::unique_ptr<HelperWalk> helper;
  uint64_t lookFrom = 0;  // the next stretch to meet begins here or after
  const auto nothingMore = [&] {
    if (helper) helper->Stop();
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
          next = Next::findStretch;
          nextAt = lookFrom = from;
          break;
        }
        case Next::findStretch: {
          bool ahead = false;
          if (const std::optional<uint64_t> begin = helper->NextStretch(lookFrom, ahead)) {
            next = Next::meetStretch;
            nextAt = *begin;
          } else if (ahead) {
            nextAt = Offset() + ScanStream::kBlockBytes;  // ask again a little further on
          } else {
            nothingMore();  // it is behind, or found nothing more
          }
          break;
        }
        case Next::meetStretch: {
          const uint64_t begin = nextAt;
          const TakeOver takeOver = helper->TakeOverAt(begin, count - i);
          next = Next::findStretch;
          lookFrom = std::max(begin + 1, Offset());
          nextAt = Offset();
          // Past the stretch's first element without stepping onto it: the helper began at a
          // place that only looked like an element.
          if (Offset() != begin) {
            if (takeOver.helperStillThere) nothingMore();
            break;
          }
          bool sound = takeOver.mark.has_value() &&
                       takeOver.mark->numbers <= CArchive::kMaxNumber - m_nextNumber;
          for (const AssumedClass& assumed : takeOver.assumed) {
            sound = sound && Knows(assumed.number, assumed.shape);
          }
          if (sound) {
            const HelperMark& mark = *takeOver.mark;
            i += static_cast<uint32_t>(mark.elements);
            m_elementsTakenOver += mark.elements;
            m_nextNumber += static_cast<uint32_t>(mark.numbers);
            m_savedAsIs &= mark.savedAsIs;
            m_stream->JumpTo(mark.offset);
            m_cursor = m_stream->Begin();
            m_end = m_stream->End();
            lookFrom = mark.offset;
            nextAt = mark.offset;
          }
          // Where the helper is walking still, this walk would only follow it.
          if (takeOver.helperStillThere) nothingMore();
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
