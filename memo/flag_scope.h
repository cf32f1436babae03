// FlagScope: sets a flag for the length of a scope and clears it when the scope ends, also on
// an exception. The windows mark with it what they are doing (a command running, the program
// filling fields) so that the events it causes are told apart from the user's.
#pragma once

namespace tav1 {

class FlagScope {
 public:
  explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
  ~FlagScope() { m_flag = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& m_flag;
};

}  // namespace tav1
