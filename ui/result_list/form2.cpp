#include "ui/result_list/form2.h"

#include <algorithm>
#include <cmath>

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QWindow>

#include "textio/text_codec.h"
#include "ui/fonts/japanese_font.h"
#include "ui/geometry/on_screen.h"
#include "ui/geometry/window_system.h"

namespace numvora::ui {

namespace {

constexpr float kClientWidth = 3300.0F;
constexpr float kClientHeight = 3195.0F;
constexpr float kClientLeft = 8415.0F;
constexpr float kClientTop = 5985.0F;
constexpr float kListLeft = 120.0F;
constexpr float kListTop = 120.0F;
constexpr float kListWidth = 3045.0F;
constexpr float kListHeight = 2940.0F;

// A row that the list's right edge cuts shows its whole result line as a
// tooltip; a row shown whole shows none.
class CutRowToolTips final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip || !index.isValid()) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        const bool cut = option.rect.left() + sizeHint(option, index).width() > view->viewport()->width();
        if (cut) {
            QToolTip::showText(event->globalPos(), index.data(Qt::ToolTipRole).toString(), view->viewport(),
                               option.rect);
        } else {
            QToolTip::hideText();
        }
        event->accept();
        return true;
    }
};

}  // namespace

Form2::Form2(const SaveServices& services) : services_(services), twips_(Twips::of(*this)) {
    buildWindow();
    placeAsDesigned();
    // Known before the first showing, the frame is applied before the window
    // manager places the window.  Asked only now that the window has its
    // fixed size: a window manager that answers at once would otherwise
    // frame a window of the toolkit's default size, which it may give a
    // resize handle that the list window never gets.
    frameAnswerMayCome_ = askForFrame(*this);
}

Form2::~Form2() = default;

void Form2::buildWindow() {
    // A normal window with the close button only.  It has no taskbar entry of
    // its own because it is owned, yet not by the main window (which would
    // keep it above the main window and hide it with it): its owner is a
    // window of its own that is never shown.  A tool window would get the
    // small tool caption on Windows; a fixed size alone still the sizing
    // border there.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    auto* owner = new QWindow;
    static_cast<QObject*>(owner)->setParent(this);  // goes with the window
    owner->create();
    winId();  // the native window, so that it can be given its owner
    windowHandle()->setTransientParent(owner);
    // Under X11 an owner that is never shown is no owner: the window manager
    // is asked to leave the window off the taskbar and the pager.
    keepOffTaskbar(*this);
    frame_ = std::make_unique<WindowFrame>(*this, [this] { applyGeometry(); });
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kWindowCaption);
    // The default window font of a Japanese desktop, which the list uses; the
    // list's width is sized for numbers in that font's half-width digits.
    setFont(japaneseFont(9.0, FontUse::Digits));

    model_ = new ResultListModel(this);
    List1 = new QListView(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setModel(model_);
    List1->setItemDelegate(new CutRowToolTips(List1));
    // Like a list box: every row one text line high (an entry's line break
    // shows as a blank), which lets the view skip measuring each row.
    List1->setUniformItemSizes(true);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Like a list box: long lines are cut at the right edge, not elided.
    List1->setTextElideMode(Qt::ElideNone);
    List1->setWordWrap(false);
    List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusProxy(List1);
}

void Form2::placeAsDesigned() {
    const int width = twips_.toPixels(kClientWidth);
    const int height = twips_.toPixels(kClientHeight);
    setFixedSize(width, height);
    wanted_ = QPoint(twips_.toPixels(kClientLeft), twips_.toPixels(kClientTop));
    placed_ = wanted_;
    setGeometry(QRect(wanted_, QSize(width, height)));
    List1->setGeometry(twips_.toPixels(kListLeft), twips_.toPixels(kListTop), twips_.toPixels(kListWidth),
                       twips_.toPixels(kListHeight));
    applyGeometry();
}

void Form2::showAppendedLines() { model_->showAppended(); }

float Form2::listWidth() const { return twips_.fromPixels(List1->width()); }

void Form2::setListWidth(float twips) { List1->resize(std::max(twips_.toPixels(twips), 0), List1->height()); }

void Form2::setListLeft(float twips) {
    listLeft_ = ListPlace{twips, clientWidth()};
    applyGeometry();
}

void Form2::setOuterWidth(float twips) {
    outerWidth_ = twips;
    applyGeometry();
}

float Form2::clientWidth() const { return twips_.fromPixels(width()); }

void Form2::setLeft(float twips) {
    left_ = twips;
    applyGeometry();
}

void Form2::applyGeometry() {
    const QMarginsF frame = frame_->margins();
    if (outerWidth_) setFixedWidth(clientWidthFor(*outerWidth_, frame));
    // The window has a fixed size, which the toolkit's reading of a hidden
    // window may not show either.
    const QSize fixed = minimumSize();
    const QPoint now = geometry().topLeft();
    // Only the window manager moves a shown window (for the user); the
    // answer to the request for the frame (it may come twice, before or after
    // the showing) and the toolkit's reading of a window just framed (its
    // place inside the frame) are no moves: the window stays where it was
    // placed.
    if (isVisible() && now != placed_ && !isFrameAnswer(now, frame) && frame_->isToldPlace(now)) {
        // Moved since it was placed (by the user): that is its place now.
        wanted_ = now;
        left_.reset();
    }
    // Always from the place asked for: a frame announced early may be
    // larger than the one the window ends with.
    QPoint client = wanted_;
    if (left_) client.setX(static_cast<int>(std::lround(*left_ / twips_.perPixel() + frame.left())));
    placed_ = keptOnScreen(QRect(client, fixed), frame);
    if (!isVisible() || QRect(placed_, fixed) != geometry()) setGeometry(QRect(placed_, fixed));
    placeList();
}

int Form2::clientWidthFor(float outerWidth, const QMarginsF& frame) const {
    // In the screen's pixels, which at 125 % or 150 % are finer than the
    // window's: of the whole client widths in the window's pixels, the one
    // that with the frame comes nearest the designed outer width.  The
    // toolkit gives the window manager a resize step of its pixel rounded to
    // the screen's (2 at 150 %), and the window manager takes a client width
    // down to a whole number of steps.
    const qreal ratio = devicePixelRatioF();
    const qreal step = std::max<qreal>(std::round(ratio), 1.0);
    const qreal designed = outerWidth / twips_.perPixel() * ratio;
    const qreal sides = (frame.left() + frame.right()) * ratio;
    const auto outerFor = [&](int client) {
        return std::floor(std::round(client * ratio) / step) * step + sides;
    };
    int client = std::max(static_cast<int>(std::lround((designed - sides) / ratio)), 1);
    for (const int near : {client - 1, client + 1}) {
        if (near >= 1 && std::abs(outerFor(near) - designed) < std::abs(outerFor(client) - designed))
            client = near;
    }
    // The design leaves 100 twips beside the list for the frame; where a
    // thick frame takes more, the window grows by the difference, and the
    // client area still holds the whole list with its border.
    return std::max(client, List1->width());
}

bool Form2::isFrameAnswer(QPoint place, const QMarginsF& frame) const {
    return frameAnswerMayCome_ && place == QPoint(static_cast<int>(std::lround(frame.left())),
                                                  static_cast<int>(std::lround(frame.top())));
}

void Form2::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The answer to the request for the frame: the window goes back to its
    // place at once, shown or not.
    if (frame_ && isFrameAnswer(geometry().topLeft(), frame_->margins())) applyGeometry();
}

void Form2::placeList() {
    if (!listLeft_) return;
    const float left = listLeft_->left + (clientWidth() - listLeft_->clientWidth) / 2.0F;
    List1->move(twips_.toPixels(left), List1->y());
}

void Form2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The window manager may settle the client width after the batch set it.
    placeList();
}

void Form2::showInFront() {
    // A minimised window comes back: restored, raised and, where the window
    // system lets a program do so, activated.
    if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    // Under Wayland the shell protocol neither tells a program that the
    // compositor minimised its window nor lets it ask for the window back: a
    // window shown that the compositor no longer draws (not exposed) is shown
    // anew.
    if (QGuiApplication::platformName() == QStringLiteral("wayland") && isVisible() &&
        !windowHandle()->isExposed()) {
        hide();
    }
    if (!isVisible()) {
        keepOffTaskbar(*this);
        // Shown where it was placed, whatever the toolkit's reading of a
        // hidden window's place has followed since.
        applyGeometry();
    }
    show();
    raise();
    activateWindow();
}

void Form2::closeEvent(QCloseEvent* event) {
    // The close is never refused; the flow only decides whether a file is written.
    const auto codec = textio::makeCp932Codec();
    offerToSave(model_->lines(), services_, *codec, this);
    event->accept();
    emit discarded();
}

}  // namespace numvora::ui
