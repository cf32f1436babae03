// Text output keeps one item a line whatever a drawing's memo or a file's name holds: TAB, CR
// and LF inside a field are written as \t, \r and \n, and the other control characters
// (which a terminal would act on) as \xHH. Everything else, the backslash included, is
// written as it is, so that Windows paths read as they were given.
#pragma once

#include <string>
#include <string_view>

namespace jwwmemo {

std::string Escaped(std::string_view text);

}  // namespace jwwmemo
