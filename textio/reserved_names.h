// The names that Windows keeps for its devices: a file given one of them
// would be the device itself (writing "NUL.txt" writes to nothing, "CON" to
// the console), so a save refuses them before it opens anything.
#pragma once

#include <string_view>
#include <system_error>

namespace numvora::textio {

// Whether Windows takes fileName (the last part of a path, no folder) for a
// device: CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 (Windows counts
// ¹ ² ³ as digits there too), in any case, alone or before an extension
// ("nul.txt", "Com1.tar.gz"), and after Windows has dropped the dots and
// blanks that end a name or stand before its extension ("CON. ", "aux .txt").
bool isReservedByWindows(std::u16string_view fileName);

// The failure of a save to a name that isReservedByWindows.
std::error_code reservedByWindowsError();

}  // namespace numvora::textio
