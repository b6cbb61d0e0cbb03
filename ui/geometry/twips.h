// Places and sizes are designed in twips (1/1440 inch); widgets work in
// pixels.  The ratio comes from the screen's logical DPI: 15 twips a pixel
// at 96 DPI.  Twips stay single-precision floating point, as the check reads
// and passes them; the toolkit then rounds to whole pixels.
#pragma once

#include <cmath>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace numvora::ui {

class Twips {
public:
    explicit Twips(float dotsPerInch) : perPixel_(1440.0F / dotsPerInch) {}

    // The ratio of the screen that widget is on (or the primary screen).
    static Twips of(const QWidget& widget) {
        const QScreen* screen = widget.screen();
        if (screen == nullptr) screen = QGuiApplication::primaryScreen();
        const qreal dpi = screen != nullptr ? screen->logicalDotsPerInchX() : 96.0;
        return Twips(dpi > 0 ? static_cast<float>(dpi) : 96.0F);
    }

    float perPixel() const { return perPixel_; }
    float fromPixels(int pixels) const { return static_cast<float>(pixels) * perPixel_; }
    // Nearest whole pixel, halves away from zero.
    int toPixels(float twips) const { return static_cast<int>(std::lround(twips / perPixel_)); }

private:
    float perPixel_;
};

}  // namespace numvora::ui
