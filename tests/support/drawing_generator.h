// The test-data generator: builds whole JWW drawings in memory from a recipe (version, memo,
// entity count, block definitions, seed) with every entity kind and the record variants that
// matter (marker points, own-colour solids, dimensions with marker points, nested block
// definitions, null elements, -0.0 and NaN doubles), and saves them through the format layer.
// The same recipe always gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "format/drawing_slot.h"

namespace tav1::test {

struct DrawingRecipe {
  uint32_t version = 600;
  std::string memo;      // stored as given: Shift_JIS or any other bytes
  size_t entities = 40;  // elements of the entity list, null elements included
  size_t blocks = 3;     // block definitions in the block list; odd ones nest another
  uint64_t seed = 1;
  bool nullElements = true;  // about one entity in forty is a null element
  bool oddDoubles = true;    // -0.0, NaN payloads, infinities and denormals among the values
  bool smallRecords = false;  // nearly every entity a null element (the smallest record)
};

// Replaces the drawing in `slot` by the one the recipe describes; its header becomes
// g_pKiso. Header values, entity values and strings all come from the seed.
void BuildDrawing(const DrawingRecipe& recipe, jww::DrawingSlot& slot);

// The file bytes of the drawing the recipe describes.
std::string GenerateDrawingBytes(const DrawingRecipe& recipe);

// Writes the drawing the recipe describes to `path`, replacing any file there. Raises
// std::runtime_error when it cannot.
void WriteDrawingFile(const DrawingRecipe& recipe, const std::string& path);

// The entity count that brings the file of `recipe` to about `targetBytes` (at least 0).
size_t EntitiesForSize(const DrawingRecipe& recipe, uint64_t targetBytes);

}  // namespace tav1::test
