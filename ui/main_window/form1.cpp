#include "ui/main_window/form1.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "classify/captions.h"
#include "ui/fonts/japanese_font.h"
#include "ui/geometry/on_screen.h"
#include "ui/main_window/drop_button.h"
#include "ui/main_window/override_cursor.h"

namespace numvora::ui {

namespace {

struct TwipsRect {
    float left, top, width, height;
};

constexpr float kClientWidth = 3240.0F;
constexpr float kClientHeight = 1020.0F;
constexpr float kClientLeft = 8250.0F;
constexpr float kClientTop = 7275.0F;
constexpr TwipsRect kNumberBox{210.0F, 180.0F, 1275.0F, 285.0F};
constexpr TwipsRect kCheckButton{1860.0F, 180.0F, 1005.0F, 315.0F};
constexpr TwipsRect kCaptionLabel{120.0F, 660.0F, 60.0F, 225.0F};
constexpr int kNumberBoxLimit = 11;

QRect toPixels(const Twips& twips, const TwipsRect& rect) {
    return {twips.toPixels(rect.left), twips.toPixels(rect.top), twips.toPixels(rect.width),
            twips.toPixels(rect.height)};
}

}  // namespace

Form1::Form1(const SaveServices& services) : services_(services), twips_(Twips::of(*this)) {
    buildControls();
    Form_Load();
}

Form1::~Form1() { delete form2_.data(); }

void Form1::buildControls() {
    // A fixed size alone still gets the sizing border on Windows: the hint
    // gives the fixed single-line one.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(kWindowCaption);
    const int width = twips_.toPixels(kClientWidth);
    setGeometry(twips_.toPixels(kClientLeft), twips_.toPixels(kClientTop), width,
                twips_.toPixels(kClientHeight));

    txtT = new QLineEdit(this);
    txtT->setObjectName(QStringLiteral("txtT"));
    txtT->setFont(japaneseFont(9.75, FontUse::Digits));
    txtT->setMaxLength(kNumberBoxLimit);
    txtT->setGeometry(toPixels(twips_, kNumberBox));
    // Only cmdE takes drops; the box would take a dropped file's address as text.
    txtT->setAcceptDrops(false);

    cmdE = new DropButton(QStringLiteral("check!!!"), this);
    cmdE->setObjectName(QStringLiteral("cmdE"));
    cmdE->setFont(japaneseFont(9.0));
    cmdE->setDefault(true);
    cmdE->setGeometry(toPixels(twips_, kCheckButton));

    lblC = new QLabel(this);
    lblC->setObjectName(QStringLiteral("lblC"));
    lblC->setFont(japaneseFont(9.75));
    lblC->setTextFormat(Qt::PlainText);
    lblC->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblC->setMargin(0);
    lblC->setIndent(0);
    lblC->setFocusPolicy(Qt::NoFocus);
    lblC->setGeometry(toPixels(twips_, kCaptionLabel));

    fitHeightToTallestCaption();
    // The designed place may lie off a small or highly scaled screen; once the
    // window manager has framed the window, its frame must fit too.
    frame_ = std::make_unique<WindowFrame>(*this, [this] { keepWhollyOnScreen(); });
    keepWhollyOnScreen();

    setTabOrder(txtT, cmdE);
    txtT->setFocus();

    connect(txtT, &QLineEdit::textChanged, this, [this] { txtT_Change(); });
    connect(cmdE, &QPushButton::clicked, this, [this] { cmdE_Click(); });
    connect(cmdE, &DropButton::dropped, this, [this](const QMimeData& data) { cmdE_DragDrop(data); });
}

void Form1::Form_Load() { form2(); }

void Form1::txtT_Change() { setCaptionText(u""); }

void Form1::cmdE_Click() { Check(txtT->text().toStdU16String(), 0); }

void Form1::Form_Unload() {
    if (Form2* list = existingForm2()) list->close();
}

void Form1::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

void Form1::keyPressEvent(QKeyEvent* event) {
    // cmdE is the default button: Enter anywhere in the window presses it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        cmdE->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form1::Check(std::u16string_view carri, std::int16_t intDADflg) {
    classify::Check(*this, carri, intDADflg);
}

void Form1::ErrM(std::u16string_view message) { classify::ErrM(*this, message); }

Form2* Form1::existingForm2() const { return form2_.data(); }

Form2& Form1::form2() {
    if (form2_.isNull()) {
        form2_ = new Form2(services_);
        connect(form2_.data(), &Form2::discarded, this, [this] { form2_ = nullptr; });
    }
    return *form2_;
}

// The designed height leaves room for one line under the box; the two-line
// caption would lose its second line to the window's bottom edge, so the
// window is made just tall enough for the tallest caption, with the designed
// margin below it.
void Form1::fitHeightToTallestCaption() {
    int tallest = 0;
    for (std::size_t i = 0; i < classify::kCaptionCount; ++i) {
        const auto code = static_cast<classify::Code>(i);
        tallest = std::max(tallest, measuredCaption(std::u16string(classify::captionText(code))).height());
    }
    const int designed = twips_.toPixels(kClientHeight);
    const int margin = designed - twips_.toPixels(kCaptionLabel.top + kCaptionLabel.height);
    setFixedSize(width(), std::max(designed, lblC->y() + tallest + margin));
}

void Form1::keepWhollyOnScreen() {
    const QPoint kept = keptOnScreen(geometry(), frame_->margins());
    if (kept != geometry().topLeft()) setGeometry(QRect(kept, size()));
}

// The longest answers are wider than the fixed window and are cut at both
// edges: then the label's tooltip holds the whole answer.
void Form1::showCaptionWholeWhenCut() {
    const bool cut = lblC->x() < 0 || lblC->x() + lblC->width() > width();
    const QString whole = cut ? withLineBreaks(toQString(caption_)) : QString();
    if (lblC->toolTip() != whole) lblC->setToolTip(whole);
}

QSize Form1::measuredCaption(const std::u16string& text) {
    const auto found = captionSizes_.find(text);
    if (found != captionSizes_.end()) return found->second;
    const QFontMetrics metrics(lblC->font());
    QSize size =
        metrics.boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, withLineBreaks(toQString(text))).size();
    if (text.empty()) size = QSize(0, metrics.height());
    captionSizes_.emplace(text, size);
    return size;
}

void Form1::setCaptionText(std::u16string_view text) {
    if (caption_ != text) caption_.assign(text);
    lblC->setText(withLineBreaks(toQString(caption_)));
    // The label sizes itself to its caption; its top edge never moves.
    lblC->resize(measuredCaption(caption_));
    showCaptionWholeWhenCut();
}

void Form1::setCaption(classify::Code code) { setCaptionText(classify::captionText(code)); }

float Form1::captionWidth() { return twips_.fromPixels(lblC->width()); }

float Form1::captionWidthFor(std::u16string_view caption) {
    // The same measure by which lblC sizes itself to a caption.
    return twips_.fromPixels(measuredCaption(std::u16string(caption)).width());
}

float Form1::clientWidth() { return twips_.fromPixels(width()); }

void Form1::setCaptionLeft(float left) {
    lblC->move(twips_.toPixels(left), lblC->y());
    showCaptionWholeWhenCut();
}

void Form1::focusNumberBox() { txtT->setFocus(); }

void Form1::setSelectionStart(std::int32_t start) {
    txtT->setCursorPosition(std::clamp<int>(start, 0, static_cast<int>(txtT->text().size())));
}

void Form1::setSelectionLength(std::int32_t length) {
    // The box clamps a length beyond its own text.
    const int start = txtT->hasSelectedText() ? txtT->selectionStart() : txtT->cursorPosition();
    const int available = static_cast<int>(txtT->text().size()) - start;
    txtT->setSelection(start, std::clamp<int>(length, 0, available));
}

void Form1::setNumberText(std::u16string_view text) { txtT->setText(toQString(text)); }

void Form1::showWarning(std::u16string_view text, std::u16string_view title) {
    // The arrow over a box that waits for the user, also during a batch.
    const OverrideCursor arrow(Qt::ArrowCursor);
    prompts().warning(this, toQString(text), toQString(title));
}

float Form1::numberBoxWidth() const { return twips_.fromPixels(txtT->width()); }

float Form1::leftEdge() const {
    // Unrounded: at 150 % or 200 % the frame's border is a fraction of a pixel.
    return twips_.perPixel() * static_cast<float>(geometry().x() - frame_->margins().left());
}

}  // namespace numvora::ui
