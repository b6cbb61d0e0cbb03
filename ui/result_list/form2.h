// The result list window: List1 with the result lines of batch checks, and
// the save question when the window closes.  Places and sizes in twips.
#pragma once

#include <memory>
#include <optional>

#include <QListView>
#include <QWidget>

#include "ui/geometry/twips.h"
#include "ui/geometry/window_frame.h"
#include "ui/result_list/batch_list_window.h"
#include "ui/result_list/result_list_model.h"
#include "ui/result_list/save_flow.h"

class QCloseEvent;

namespace numvora::ui {

class Form2 final : public QWidget, public BatchListWindow {
    Q_OBJECT
public:
    // Comes into being hidden, with an empty list and the designed geometry.
    // services must outlive the window.
    explicit Form2(const SaveServices& services);
    ~Form2() override;

    const ResultLines& lines() const { return model_->lines(); }
    ResultLines& resultLines() override { return model_->lines(); }
    void showAppendedLines() override;

    // List1's width as the widget now has it, and its width and left edge.
    float listWidth() const override;
    void setListWidth(float twips) override;
    void setListLeft(float twips) override;
    // The window's outer width (frame included), its client width, its outer
    // left edge (the top edge stays).
    void setOuterWidth(float twips) override;
    float clientWidth() const override;
    void setLeft(float twips) override;

    // Shown, not modally, in front of the other windows.
    void showInFront() override;

    QListView* List1 = nullptr;

signals:
    // The close was accepted; the window and its lines go next.
    void discarded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildWindow();
    void placeAsDesigned();
    // The outer width, the left edge and the list's place as last set,
    // applied with the frame as now known, the window kept on the screen.
    void applyGeometry();
    void placeList();
    // The client width that gives the window this outer width (twips) with
    // this frame, at least the list's width.
    int clientWidthFor(float outerWidth, const QMarginsF& frame) const;
    // Whether the place is the window manager's answer to the request for
    // the frame (askForFrame): the client's corner in a frame at the origin.
    bool isFrameAnswer(QPoint place, const QMarginsF& frame) const;

    SaveServices services_;
    Twips twips_;
    ResultListModel* model_ = nullptr;
    // Applied again whenever the frame becomes known or changes: a window
    // manager may tell it only after the window is first shown.
    std::optional<float> outerWidth_;
    std::optional<float> left_;
    // The list's left edge as set, and the client width it was set against:
    // a list centred in the client area stays centred when the client width
    // follows the frame.
    struct ListPlace {
        float left;
        float clientWidth;
    };
    std::optional<ListPlace> listLeft_;
    // The client area's place as asked for (designed, or where the user
    // moved the window), and where it was put to be wholly on the screen.
    // The toolkit's own reading of its place may follow the window manager's
    // answer to askForFrame, while the window is hidden or, on a busy
    // machine, just after it is shown, and for a moment after the framing
    // the window's place inside its frame: neither is a move by the user.
    QPoint wanted_;
    QPoint placed_;
    // Where askForFrame is answered by a configure event.
    bool frameAnswerMayCome_ = false;
    std::unique_ptr<WindowFrame> frame_;
};

}  // namespace numvora::ui
