// A quick proof that a drawing's entity and block-definition lists would load, for adding
// drawings to the memo table: the records are walked in place over the file's bytes, with no
// object built and no string copied, so a folder of drawings is checked at close to the speed
// of reading it.
#pragma once

#include <cstdint>
#include <string_view>

#include "format/class_registry.h"

namespace jww {

// True only when loading the entity list and then the block-definition list that begin at
// `offset` of `file` would succeed, for a drawing whose header has version `version`.
//
// False when that load would fail, and also when the walk meets a form that it leaves to the
// full load: text stored as 16-bit units, a drawing header as a list element, a class tag
// whose schema a class does not accept, more classes than the walk keeps, and so on. A false
// answer proves nothing; the caller then loads in full, which decides and words the failure.
bool ListsWouldLoad(std::string_view file, uint64_t offset, uint32_t version,
                    const ClassRegistry& registry = ClassRegistry::Jww());

}  // namespace jww
