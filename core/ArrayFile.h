#pragma once

#include <istream>
#include <ostream>

#include "core/PointStore.h"

namespace core {

// Writes the count line and the 100 records, in the classic locale.
void WriteArrayFile(std::ostream& out, const PointStore& store);

// Reads an array file as the load command does: `raw` gives the file's bytes
// (text-mode reading is applied here). On EConvertError nothing has changed.
// A read error leaves `raw` in its bad state and the store with what came
// before it.
void ReadArrayFile(std::istream& raw, PointStore& store, char decimalSeparator);

}  // namespace core
