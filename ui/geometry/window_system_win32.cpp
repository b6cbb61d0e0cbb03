// Windows gives a window its frame when the window is created, and the result
// list window stays off the taskbar through its hidden owner: nothing to add.
// Titles are written in the caption font of the system's metrics.
#include "ui/geometry/window_system.h"

#include <cmath>
#include <cstdlib>

#include <QString>

#include <windows.h>

namespace numvora::ui {

std::optional<QMarginsF> announcedFrame(const QWidget& /*window*/) { return std::nullopt; }

std::unique_ptr<WindowManagerWatch> watchFrameAnnouncements(QWidget& /*window*/,
                                                            std::function<void()> /*changed*/) {
    return nullptr;
}

std::optional<ShownRectangles> shownRectangles(const QWidget& /*window*/) { return std::nullopt; }

bool askForFrame(QWidget& /*window*/) { return false; }

void keepOffTaskbar(QWidget& /*window*/) {}

std::optional<SystemTitleBar> systemTitleBar(const QWidget& /*window*/) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0) == 0) return std::nullopt;
    // The metrics are in pixels of the system's DPI; the toolkit's pixels are
    // 96 to the inch, scaled by the screen's DPI in the same measure.
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    if (dpi <= 0) return std::nullopt;
    const auto toToolkit = [dpi](long pixels) { return static_cast<double>(pixels) * 96.0 / dpi; };
    const LOGFONTW& caption = metrics.lfCaptionFont;
    SystemTitleBar bar;
    bar.font.setFamily(QString::fromWCharArray(caption.lfFaceName));
    // A negative height is the characters' height, the font's pixel size; a
    // positive one the cell's, which the toolkit takes near enough.
    const long pixelSize = std::lround(toToolkit(std::labs(caption.lfHeight)));
    if (pixelSize > 0) bar.font.setPixelSize(static_cast<int>(pixelSize));
    bar.font.setWeight(caption.lfWeight >= FW_BOLD       ? QFont::Bold
                       : caption.lfWeight >= FW_SEMIBOLD ? QFont::DemiBold
                                                         : QFont::Normal);
    bar.font.setItalic(caption.lfItalic != 0);
    bar.height = static_cast<int>(std::ceil(toToolkit(metrics.iCaptionHeight)));
    return bar;
}

}  // namespace numvora::ui
