// The batch check of a file dropped onto cmdE: the toolkit's side of it.  The
// steps themselves are in batch_check.cpp; here they meet the two windows.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QList>
#include <QMimeData>
#include <QUrl>

#include "textio/text_codec.h"
#include "ui/main_window/batch_check.h"
#include "ui/main_window/form1.h"

namespace numvora::ui {

namespace {

// A mouse pointer of its own for as long as the object lives; nested ones
// stack, so a message box during a batch can bring back the arrow.
class OverrideCursor {
public:
    explicit OverrideCursor(Qt::CursorShape shape) { QApplication::setOverrideCursor(QCursor(shape)); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
    OverrideCursor(const OverrideCursor&) = delete;
    OverrideCursor& operator=(const OverrideCursor&) = delete;
};

// The first file of the drop; nothing for dragged text or a drop of
// anything but local files.
std::optional<std::filesystem::path> firstDroppedFile(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) return std::nullopt;
    const QString file = urls.front().toLocalFile();
    if (file.isEmpty()) return std::nullopt;
    return std::filesystem::path(file.toStdU16String());
}

}  // namespace

void Form1::cmdE_DragDrop(const QMimeData& data) {
    // The two windows as the batch sees them.  The batch calls the main
    // window's view operations only to bring it up to date, a few times per
    // drop; the list window is resized only when the widest answer grows.
    class Windows final : public BatchWindows {
    public:
        explicit Windows(Form1& form) : form_(form) {}

        void setCaption(classify::Code code) override { form_.setCaption(code); }
        float captionWidth() override { return form_.captionWidth(); }
        float clientWidth() override { return form_.clientWidth(); }
        void setCaptionLeft(float left) override { form_.setCaptionLeft(left); }
        void focusNumberBox() override { form_.focusNumberBox(); }
        void setSelectionStart(std::int32_t start) override { form_.setSelectionStart(start); }
        void setSelectionLength(std::int32_t length) override { form_.setSelectionLength(length); }
        void setNumberText(std::u16string_view text) override { form_.setNumberText(text); }
        void showWarning(std::u16string_view text, std::u16string_view title) override {
            const OverrideCursor arrow(Qt::ArrowCursor);
            form_.showWarning(text, title);
        }

        void setCaptionText(std::u16string_view text) override { form_.setCaptionText(text); }
        float captionWidthFor(std::u16string_view caption) override {
            // The same measure by which lblC sizes itself to a caption.
            return form_.twips_.fromPixels(form_.measuredCaption(std::u16string(caption)).width());
        }
        float numberBoxWidth() override { return form_.numberBoxWidth(); }

        void appendResultLines(std::vector<std::u16string>&& lines) override {
            form_.form2().appendLines(std::move(lines));
        }
        void setListWidth(float width) override { form_.form2().setListWidth(width); }
        float listWidth() override { return form_.form2().listWidth(); }
        void setWindowWidth(float width) override {
            Form2& list = form_.form2();
            // The outer width needs the frame, which a window learns when it
            // is created: before its first showing, create it now.
            list.winId();
            list.setOuterWidth(width);
        }
        float windowClientWidth() override { return form_.form2().clientWidth(); }
        void setListLeft(float left) override { form_.form2().setListLeft(left); }
        void showResultWindow() override {
            Form2& list = form_.form2();
            list.setLeft(form_.leftEdge());
            list.showInFront();
        }

    private:
        Form1& form_;
    };

    const OverrideCursor busy(Qt::WaitCursor);
    Windows windows(*this);
    const auto codec = textio::makeCp932Codec();
    runBatch(windows, firstDroppedFile(data), *codec);
}

}  // namespace numvora::ui
