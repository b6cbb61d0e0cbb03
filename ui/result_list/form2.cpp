#include "ui/result_list/form2.h"

#include <algorithm>

#include <QCloseEvent>
#include <QStyledItemDelegate>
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

// Every row is as high as the entry with the most text lines needs, so the
// view can keep uniform item sizes and still show the two-line caption whole.
class ResultLineDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setTextLines(int lines) { textLines_ = std::max(lines, 1); }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const int sampleLines = 1 + static_cast<int>(index.data().toString().count(QLatin1Char('\n')));
        if (textLines_ > sampleLines)
            size.rheight() += (textLines_ - sampleLines) * option.fontMetrics.lineSpacing();
        return size;
    }

private:
    int textLines_ = 1;
};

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
    setWindowTitle(QStringLiteral("nvr 2.0.2"));
    // The default window font of a Japanese desktop, which the list uses; the
    // list's width is sized for numbers in that font's half-width digits.
    setFont(japaneseFont(9.0, FontUse::Digits));

    model_ = new ResultListModel(this);
    delegate_ = new ResultLineDelegate(this);
    List1 = new QListView(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setModel(model_);
    List1->setItemDelegate(delegate_);
    List1->setUniformItemSizes(true);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Like a list box: long lines are cut at the right edge, not elided.
    List1->setTextElideMode(Qt::ElideNone);
    List1->setWordWrap(false);
    List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(model_, &ResultListModel::maxTextLinesChanged, this, [this](int lines) {
        delegate_->setTextLines(lines);
        // The cached uniform row size goes with a fresh layout.
        List1->setUniformItemSizes(false);
        List1->setUniformItemSizes(true);
    });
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

void Form2::appendLine(std::u16string line) { model_->appendLine(std::move(line)); }

void Form2::appendLines(std::vector<std::u16string>&& lines) { model_->appendLines(std::move(lines)); }

float Form2::listWidth() const { return twips_.fromPixels(List1->width()); }

void Form2::setListWidth(float twips) { List1->resize(std::max(twips_.toPixels(twips), 0), List1->height()); }

void Form2::setListLeft(float twips) { List1->move(twips_.toPixels(twips), List1->y()); }

int Form2::frameExtraWidth() const { return frameGeometry().width() - width(); }

void Form2::setOuterWidth(float twips) {
    setFixedWidth(std::max(twips_.toPixels(twips) - frameExtraWidth(), 1));
}

float Form2::clientWidth() const { return twips_.fromPixels(width()); }

void Form2::setLeft(float twips) { move(twips_.toPixels(twips), pos().y()); }

void Form2::showInFront() {
    show();
    raise();
    activateWindow();
}

void Form2::closeEvent(QCloseEvent* event) {
    // The close is never refused; the flow only decides whether a file is written.
    const auto codec = textio::makeCp932Codec();
    offerToSave(model_->lines(), services_, *codec);
    event->accept();
    emit discarded();
}

}  // namespace numvora::ui
