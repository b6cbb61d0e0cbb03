// The old name of record_bytes.h, kept while cli/csv_checker.* still include
// it; delete it once they include textio/record_bytes.h.
#pragma once

#include "textio/record_bytes.h"  // IWYU pragma: export
