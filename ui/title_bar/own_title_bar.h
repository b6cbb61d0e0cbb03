// The title bars of the program's windows under a Wayland compositor that
// leaves them to the windows: drawn by the program's own plugin, which shows
// only the buttons a window offers, where Qt's stock one shows all three.
// Nothing changes on other platforms, nor where the build has no plugin.
#pragma once

#include <QString>

namespace numvora::ui {

// Before the QApplication is made: asks for the program's title bar, unless
// the user has chosen one (QT_WAYLAND_DECORATION).
void chooseOwnTitleBar();

// Once it is made: the folder of plugins that holds the title bar's
// (wayland-decoration-client/ in it).
void findOwnTitleBarIn(const QString& pluginFolder);

// The program's own plugin folder, as installed and in the build tree: beside
// the program's folder.
QString ownPluginFolder();

}  // namespace numvora::ui
