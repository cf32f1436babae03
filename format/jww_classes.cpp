// The classes a JWW file may name. Kept apart from the registry itself so that code using a
// registry of its own does not pull in the entity classes.
#include "format/class_registry.h"
#include "format/data.h"
#include "format/data_block.h"
#include "format/data_enko.h"
#include "format/data_list.h"
#include "format/data_moji.h"
#include "format/data_sen.h"
#include "format/data_solid.h"
#include "format/data_sunpou.h"
#include "format/data_ten.h"
#include "format/kiso.h"
#include "format/object_list.h"

namespace jww {

const ClassRegistry& ClassRegistry::Jww() {
  static const ClassRegistry registry{
      &CData::classCData,           &CDataSen::classCDataSen,       &CDataEnko::classCDataEnko,
      &CDataTen::classCDataTen,     &CDataMoji::classCDataMoji,     &CDataSolid::classCDataSolid,
      &CDataBlock::classCDataBlock, &CDataSunpou::classCDataSunpou, &CDataList::classCDataList,
      &CKiso::classCKiso,           &CObList::classCObList,
  };
  return registry;
}

}  // namespace jww
