// The property of a window in which the program's Wayland title bar tells
// which buttons it shows, right to left ("close", "maximise", "minimise"):
// the plugin is the only one that sets it, so that it also tells that the
// bar is the program's own.
#pragma once

namespace numvora::ui {

inline constexpr char kTitleBarButtonsProperty[] = "numvoraTitleBarButtons";

}  // namespace numvora::ui
