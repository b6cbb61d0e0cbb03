// A window that drags files on a press of the mouse, as a file manager does,
// for tests that drop with the real pointer (xdotool), and the place of a
// point of a widget in the screen's pixels, as xdotool takes it.
#pragma once

#include <cmath>
#include <utility>

#include <QDrag>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace numvora::ui {

class DragSource final : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {
        setWindowTitle(QStringLiteral("drag source"));
        setFixedSize(40, 40);
    }

protected:
    void mousePressEvent(QMouseEvent* /*event*/) override {
        auto* data = new QMimeData;
        data->setUrls(urls_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

private:
    QList<QUrl> urls_;
};

inline QString screenPoint(const QWidget& widget, QPoint at) {
    const QPointF global = QPointF(widget.mapToGlobal(at)) * widget.devicePixelRatioF();
    return QString::number(std::lround(global.x())) + QLatin1Char(' ') +
           QString::number(std::lround(global.y()));
}

}  // namespace numvora::ui
