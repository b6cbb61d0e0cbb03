/*
 * Picks the title bar plugin through Qt's environment variable and library path; in a build
 * without NUMVORA_TITLE_BAR_KEY both steps do nothing.
 */
#include "ui/title_bar/own_title_bar.h"

#include <QCoreApplication>

namespace numvora::ui {

void chooseOwnTitleBar() {
#ifdef NUMVORA_TITLE_BAR_KEY
    // An empty value counts as unset and is overwritten too.
    if (qEnvironmentVariableIsEmpty("QT_WAYLAND_DECORATION"))
        qputenv("QT_WAYLAND_DECORATION", NUMVORA_TITLE_BAR_KEY);
#endif
}

void findOwnTitleBarIn(const QString& pluginFolder) {
#ifdef NUMVORA_TITLE_BAR_KEY
    QCoreApplication::addLibraryPath(pluginFolder);
#else
    Q_UNUSED(pluginFolder);
#endif
}

QString ownPluginFolder() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../" NUMVORA_PLUGIN_FOLDER);
}

}  // namespace numvora::ui
