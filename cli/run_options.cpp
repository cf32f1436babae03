/*
 * Turns the wait flag into durable::RunOptions, whose callback names the folder being waited for
 * on stderr.
 */
#include "cli/run_options.h"

#include <iostream>

namespace jwwmemo {

durable::RunOptions RunOptionsFor(bool wait) {
  durable::RunOptions options;
  options.wait = wait;
  options.waiting = [](const std::string& folder) {
    std::cerr << "jwwmemo: waiting for another run in " << folder << std::endl;
  };
  return options;
}

}  // namespace jwwmemo
