#include "ui/result_list/form2.h"

#include <algorithm>

#include <QCloseEvent>
#include <QWindow>

#include "textio/text_codec.h"
#include "ui/fonts/japanese_font.h"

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

}  // namespace

Form2::Form2(const SaveServices& services) : services_(services), twips_(Twips::of(*this)) {
    buildWindow();
    placeAsDesigned();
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
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kWindowCaption);
    // The default window font of a Japanese desktop, which the list uses; the
    // list's width is sized for numbers in that font's half-width digits.
    setFont(japaneseFont(9.0, FontUse::Digits));

    model_ = new ResultListModel(this);
    List1 = new QListView(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setModel(model_);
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
    setGeometry(twips_.toPixels(kClientLeft), twips_.toPixels(kClientTop), width, height);
    List1->setGeometry(twips_.toPixels(kListLeft), twips_.toPixels(kListTop), twips_.toPixels(kListWidth),
                       twips_.toPixels(kListHeight));
}

void Form2::appendLine(std::u16string_view entry) {
    model_->lines().appendEntry(entry);
    model_->showAppended();
}

void Form2::showAppendedLines() { model_->showAppended(); }

float Form2::listWidth() const { return twips_.fromPixels(List1->width()); }

void Form2::setListWidth(float twips) { List1->resize(std::max(twips_.toPixels(twips), 0), List1->height()); }

void Form2::setListLeft(float twips) { List1->move(twips_.toPixels(twips), List1->y()); }

QMargins Form2::frameMargins() const {
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

void Form2::setOuterWidth(float twips) {
    outerWidth_ = twips;
    applyOuterWidth();
}

void Form2::applyOuterWidth() {
    // The outer width needs the frame, which a window learns when it is
    // created: before its first showing, create it now.
    winId();
    appliedFrame_ = frameMargins();
    const int frameWidth = appliedFrame_.left() + appliedFrame_.right();
    setFixedWidth(std::max(twips_.toPixels(*outerWidth_) - frameWidth, 1));
}

float Form2::clientWidth() const { return twips_.fromPixels(width()); }

void Form2::setLeft(float twips) {
    left_ = twips;
    applyLeft();
}

void Form2::applyLeft() {
    appliedFrame_ = frameMargins();
    move(twips_.toPixels(*left_), pos().y());
}

bool Form2::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    const QEvent::Type type = event->type();
    // Under X11 the frame is known by the first paint after the window
    // manager has framed the window, without a move or resize of its own.
    if ((type == QEvent::Paint || type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) &&
        frameMargins() != appliedFrame_) {
        if (outerWidth_) applyOuterWidth();
        if (left_) applyLeft();
        appliedFrame_ = frameMargins();
    }
    return handled;
}

void Form2::showInFront() {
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
