// cmdE: a push button that takes whatever is dropped onto it, as a copy, and
// hands the dropped data to its window.  With the focus it shows a dotted
// focus frame, as Windows draws one, also where the style would not.
#pragma once

#include <QPushButton>

class QMimeData;

namespace numvora::ui {

class DropButton final : public QPushButton {
    Q_OBJECT
public:
    explicit DropButton(const QString& text, QWidget* parent = nullptr);

signals:
    void dropped(const QMimeData& data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace numvora::ui
