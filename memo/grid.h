// The memo form's grid: the number of table rows it shows at a time, which the commands'
// scrolling and the windows' rows share.
#pragma once

namespace tav1 {

inline constexpr int kGridRows = 10;

}  // namespace tav1
