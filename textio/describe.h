// The old name of message_words.h, kept while cli/csv_checker.cpp still
// includes it; delete it once it includes textio/message_words.h.
#pragma once

#include "textio/message_words.h"  // IWYU pragma: export
