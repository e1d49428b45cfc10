#pragma once

#include <istream>
#include <ostream>

#include "core/PointStore.h"

namespace core {

// Writes the count line and the 100 records, in the classic locale.
void WriteArrayFile(std::ostream& out, const PointStore& store);

// Reads an array file as the load command does: `raw` gives the file's bytes
// (text-mode reading is applied here). On EConvertError nothing has changed.
void ReadArrayFile(std::istream& raw, PointStore& store, char decimalSeparator);

}  // namespace core
