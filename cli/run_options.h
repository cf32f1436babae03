// How a writer of jwwmemo meets a folder that another run writes into: it waits, telling so
// once on standard error, or with --no-wait fails that folder's drawings at once.
#pragma once

#include "durable/run.h"

namespace jwwmemo {

durable::RunOptions RunOptionsFor(bool wait);

}  // namespace jwwmemo
