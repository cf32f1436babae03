// FaultyCFile: the open file under the codec, failing on cue, for tests of how a load, a
// header-only read, a splice and a save meet a failing file: the Nth read or write fails, the
// write that reaches a byte fails after putting out what fits before it (a disk that fills up),
// or memory runs out at the Nth read or write. It counts what went through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "format/file.h"

namespace tav1::test {

class FaultyCFile final : public jww::CFile {
 public:
  // Every field is off by default; calls count from 1.
  struct Faults {
    std::optional<size_t> failReadCall;
    std::optional<size_t> failWriteCall;
    std::optional<uint64_t> failWriteAtByte;
    std::optional<size_t> outOfMemoryAtReadCall;   // raises std::bad_alloc
    std::optional<size_t> outOfMemoryAtWriteCall;  // raises std::bad_alloc
  };

  explicit FaultyCFile(jww::CFile& inner, Faults faults = {}) : m_inner(inner), m_faults(faults) {}

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  uint64_t GetLength() const override { return m_inner.GetLength(); }
  void Close() override { m_inner.Close(); }
  const std::string& GetFilePath() const override { return m_inner.GetFilePath(); }
  void SeekToBegin() override { m_inner.SeekToBegin(); }

  size_t ReadCalls() const { return m_readCalls; }
  size_t WriteCalls() const { return m_writeCalls; }
  uint64_t BytesWritten() const { return m_bytesWritten; }
  // How many of the faults fired.
  size_t Injected() const { return m_injected; }

 private:
  [[noreturn]] void Fail(bool diskFull, const std::string& what);

  jww::CFile& m_inner;
  Faults m_faults;
  size_t m_readCalls = 0;
  size_t m_writeCalls = 0;
  uint64_t m_bytesWritten = 0;
  size_t m_injected = 0;
};

}  // namespace tav1::test
