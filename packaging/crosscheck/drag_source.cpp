// A small window that drags the files named on its command line as soon as
// the mouse is pressed on it, and then prints "dropped" or "refused": the
// X11 drag source from which the end-to-end run of the Windows program under
// Wine drops a file onto the check button (scripts/windows-e2e).
#include <cstdio>

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

class DragSource final : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {
        setWindowTitle(QStringLiteral("numvora drag source"));
        setFixedSize(60, 60);
    }

protected:
    void mousePressEvent(QMouseEvent* /*event*/) override {
        auto* data = new QMimeData;
        data->setUrls(urls_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        std::printf("%s\n", done == Qt::IgnoreAction ? "refused" : "dropped");
        std::fflush(stdout);
    }

private:
    QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (const QString& path : QApplication::arguments().mid(1)) urls << QUrl::fromLocalFile(path);
    DragSource source(urls);
    source.move(0, 0);
    source.show();
    return QApplication::exec();
}
