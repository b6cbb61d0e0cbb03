// A window that drags files on a press of the mouse, as a file manager does,
// for tests that drop with the real pointer (xdotool) and for the X11 drag
// source of the Windows program's run under Wine (tests/windows), and the
// place of a point of a widget in the screen's pixels, as xdotool takes it.
#pragma once

#include <cmath>
#include <functional>
#include <utility>

#include <QDrag>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace numvora::ui {

class DragSource final : public QWidget {
public:
    // Told how each drag ended: Qt::IgnoreAction where the target refused it.
    using DragEnded = std::function<void(Qt::DropAction)>;

    explicit DragSource(QList<QUrl> urls, DragEnded ended = {})
        : urls_(std::move(urls)), ended_(std::move(ended)) {
        setWindowTitle(QStringLiteral("drag source"));
        setFixedSize(40, 40);
    }

protected:
    void mousePressEvent(QMouseEvent* /*event*/) override {
        auto* data = new QMimeData;
        data->setUrls(urls_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        if (ended_) ended_(done);
    }

private:
    QList<QUrl> urls_;
    DragEnded ended_;
};

inline QString screenPoint(const QWidget& widget, QPoint at) {
    const QPointF global = QPointF(widget.mapToGlobal(at)) * widget.devicePixelRatioF();
    return QString::number(std::lround(global.x())) + QLatin1Char(' ') +
           QString::number(std::lround(global.y()));
}

}  // namespace numvora::ui
