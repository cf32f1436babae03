// Files made to hurt the reader: lengths and counts that the file cannot hold must fail as an
// end of file before anything is allocated for them, and records nested without end must be
// refused before the stack runs out.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "tests/format/archive_toy_classes.h"

// The largest allocation made while a test watches. Every other allocation of this test
// program passes through unchanged.
namespace {
std::atomic<bool> g_watchingAllocations{false};
std::atomic<size_t> g_largestAllocation{0};
}  // namespace

void* operator new(std::size_t size) {
  if (g_watchingAllocations.load(std::memory_order_relaxed)) {
    size_t largest = g_largestAllocation.load(std::memory_order_relaxed);
    while (size > largest && !g_largestAllocation.compare_exchange_weak(largest, size)) {
    }
  }
  for (;;) {
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}
// Not inlined: the compiler would otherwise pair the free() with a `new` it sees elsewhere and
// warn about a mismatch that the replacement above rules out.
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace tav1::test {
namespace {

using jww::CArchive;
using jww::CArchiveException;
using jww::CObList;

class AllocationWatch {
 public:
  AllocationWatch() {
    g_largestAllocation = 0;
    g_watchingAllocations = true;
  }
  ~AllocationWatch() { g_watchingAllocations = false; }
  size_t Largest() const { return g_largestAllocation; }
};

constexpr size_t kAllocationBound = 1 << 20;

TEST(ArchiveHostileTest, LengthsAndCountsBeyondTheFileFailWithoutAllocatingForThem) {
  const std::string padding(2'000'000, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    void (*read)(CArchive&);
    const char* message;
  };
  const Case cases[] = {
      {"string of 4 GiB", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + "short",
       [](CArchive& ar) { ar.ReadString(); },
       "string of 4294967295 bytes runs past the end of the file at byte 0"},
      {"string one byte longer than the file",
       Bytes({0xFF, 0xFF, 0xFF, 0x81, 0x84, 0x1E, 0x00}) + padding,
       [](CArchive& ar) { ar.ReadString(); },
       "string of 2000001 bytes runs past the end of the file at byte 0"},
      {"marked string of 4 G units",
       Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + "short",
       [](CArchive& ar) { ar.ReadString(); },
       "string of 4294967295 16-bit units runs past the end of the file at byte 0"},
      {"list of 4 G elements", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + "short",
       [](CArchive& ar) { CObList().Serialize(ar); },
       "count of 4294967295 elements runs past the end of the file at byte 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t largest = 0;
    const auto failure = LoadFailure(c.bytes, [&](CArchive& ar) {
      AllocationWatch watch;
      try {
        c.read(ar);
      } catch (...) {
        largest = watch.Largest();
        throw;
      }
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->m_cause, CArchiveException::endOfFile);
    EXPECT_STREQ(failure->what(), c.message);
    EXPECT_LT(largest, kAllocationBound);
  }
}

// A count the file could hold (two bytes per element) does not size the list up front either:
// here the first element is already bad.
TEST(ArchiveHostileTest, AListCountTheFileCouldHoldIsNotTrustedForAllocation) {
  const std::string bytes = Bytes({0xFF, 0xFF, 0x40, 0x42, 0x0F, 0x00}) +  // 1000000 elements
                            Repeat(Bytes({0x00, 0x80}), 1'000'000);
  size_t largest = 0;
  const auto failure = LoadFailure(bytes, [&](CArchive& ar) {
    CObList list;
    AllocationWatch watch;
    try {
      list.Serialize(ar);
    } catch (...) {
      largest = watch.Largest();
      throw;
    }
  });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->m_cause, CArchiveException::badIndex);
  EXPECT_EQ(failure->m_offset, 6u);
  EXPECT_LT(largest, kAllocationBound);
}

// `depth` holders inside each other, the innermost holding nothing: the first holder brings
// its class (11 bytes), every further one the class reference 01 80.
std::string NestedHolders(size_t depth) {
  return NewClassTag("CNest") + Repeat(Bytes({0x01, 0x80}), depth - 1) + Bytes({0x00, 0x00});
}

std::unique_ptr<jww::CObject> HolderChain(size_t depth) {
  std::unique_ptr<jww::CObject> chain;
  for (size_t i = 0; i < depth; ++i) chain = std::make_unique<CNest>(std::move(chain));
  return chain;
}

TEST(ArchiveHostileTest, RecordsNestedDeeperThanTheLimitAreRefusedCleanly) {
  static_assert(CArchive::kMaxObjectNesting == 64);
  const std::string deepest = NestedHolders(64);
  LoadBytes(deepest, [](CArchive& ar) {
    const CArchive::ReadResult read = ar.ReadObject();
    EXPECT_NE(read.get(), nullptr);
    EXPECT_EQ(ar.GetRemainingBytes(), 0u);
  });
  EXPECT_EQ(StoreBytes([](CArchive& ar) { ar.WriteObject(HolderChain(64).get()); }), deepest);

  // The 65th holder's tag starts at 11 + 63 * 2 = 137, however deep the file goes on.
  for (const size_t depth : {size_t{65}, size_t{100000}}) {
    SCOPED_TRACE(depth);
    const auto failure = LoadFailure(NestedHolders(depth), ReadObjectsUntilFailure);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->m_cause, CArchiveException::genericException);
    EXPECT_EQ(failure->m_strFileName, kDrawingPath);
    EXPECT_EQ(failure->m_offset, 137u);
    EXPECT_STREQ(failure->what(), "objects nested deeper than 64 at byte 137");
  }

  // A writer never produces what its reader refuses.
  const auto tooDeep = HolderChain(65);
  try {
    StoreBytes([&](CArchive& ar) { ar.WriteObject(tooDeep.get()); });
    ADD_FAILURE() << "65 nested records were written";
  } catch (const CArchiveException& failure) {
    EXPECT_EQ(failure.m_cause, CArchiveException::genericException);
    EXPECT_EQ(failure.m_offset, 137u);
  }
}

}  // namespace
}  // namespace tav1::test
