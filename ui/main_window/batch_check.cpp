#include "ui/main_window/batch_check.h"

#include <cmath>
#include <exception>
#include <limits>
#include <system_error>

#include "classify/captions.h"
#include "classify/result_line.h"
#include "classify/written_number.h"
#include "textio/input_file.h"
#include "textio/line_reader.h"
#include "textio/vcard_reader.h"

namespace numvora::ui {

namespace {

constexpr int kInt16Max = std::numeric_limits<std::int16_t>::max();

// A width as a 16-bit count of twips: rounded to the nearest, halves to the
// even neighbour; beyond 16 bits is a failure.
std::int16_t roundedWidth(float width) {
    const float rounded = std::nearbyint(width);  // the default rounding mode rounds halves to even
    constexpr float kMax = kInt16Max;
    if (!(rounded <= kMax && rounded >= -kMax - 1.0F)) throw BatchFailure("width beyond 32767 twips");
    return static_cast<std::int16_t>(rounded);
}

}  // namespace

BatchCheck::BatchCheck(BatchMainWindow& form, BatchListWindow& list)
    : form_(form), list_(list), lines_(list.resultLines()), numberBoxWidth_(form.numberBoxWidth()) {
    form_.setCaptionText(u"");
}

std::u16string_view BatchCheck::captionTextOf(int caption) const {
    if (caption == kNoCaption) return {};
    if (caption == kErrorMarkCaption) return classify::kErrorMark;
    return classify::captionText(static_cast<classify::Code>(caption));
}

float BatchCheck::widthOf(int caption) {
    auto& width = captionWidths_[static_cast<std::size_t>(caption)];
    if (!width) width = form_.captionWidthFor(captionTextOf(caption));
    return *width;
}

void BatchCheck::checkWrittenNumber(std::u16string_view written) {
    classify::readWrittenNumber(written, read_);
    checkAndList(read_, written);
}

void BatchCheck::checkAndList(std::u16string_view checked, std::u16string_view shown) {
    classify::Check(*this, checked, 1);
    if (caption_ == kNoCaption) caption_ = kErrorMarkCaption;
    lines_.append(shown, static_cast<ResultLines::Answer>(caption_));

    const std::int16_t estimate = roundedWidth(widthOf(caption_) + numberBoxWidth_ + 50.0F);
    if (estimate > runningMaximum_) {
        runningMaximum_ = estimate;
        const int listWidth = estimate + 100;
        if (listWidth > kInt16Max) throw BatchFailure("list width beyond 32767 twips");
        list_.setListWidth(static_cast<float>(listWidth));
        list_.setOuterWidth(list_.listWidth() + 100.0F);
        const float client = list_.clientWidth();
        list_.setListLeft((client - list_.listWidth()) / 2.0F);
    }
    caption_ = kNoCaption;
}

void BatchCheck::finish() {
    caption_ = kNoCaption;
    flush();
}

void BatchCheck::flush() {
    list_.showAppendedLines();
    // In the order in which Check applies them; only the last of each counts.
    if (caption_ != shownCaption_) {
        form_.setCaptionText(captionTextOf(caption_));
        shownCaption_ = caption_;
    }
    if (pendingFocus_) form_.focusNumberBox();
    if (pendingSelectionStart_) form_.setSelectionStart(*pendingSelectionStart_);
    if (pendingSelectionLength_) form_.setSelectionLength(*pendingSelectionLength_);
    if (pendingCaptionLeft_) form_.setCaptionLeft(*pendingCaptionLeft_);
    pendingFocus_ = false;
    pendingSelectionStart_.reset();
    pendingSelectionLength_.reset();
    pendingCaptionLeft_.reset();
}

void BatchCheck::setCaption(classify::Code code) { caption_ = static_cast<int>(code); }

float BatchCheck::captionWidth() { return caption_ == kNoCaption ? 0.0F : widthOf(caption_); }

float BatchCheck::clientWidth() {
    // The main window has a fixed size: one reading serves the whole drop.
    if (!formClientWidth_) formClientWidth_ = form_.clientWidth();
    return *formClientWidth_;
}

void BatchCheck::setCaptionLeft(float left) { pendingCaptionLeft_ = left; }

void BatchCheck::focusNumberBox() { pendingFocus_ = true; }

void BatchCheck::setSelectionStart(std::int32_t start) { pendingSelectionStart_ = start; }

void BatchCheck::setSelectionLength(std::int32_t length) { pendingSelectionLength_ = length; }

// The two calls that reach the windows at once (ErrM's, for the one input
// error still reported in a batch) find them up to date, as the box lets
// them paint.
void BatchCheck::setNumberText(std::u16string_view text) {
    flush();
    form_.setNumberText(text);
}

void BatchCheck::showWarning(std::u16string_view text, std::u16string_view title) {
    flush();
    form_.showWarning(text, title);
}

namespace {

// Hands the lines of the dropped file to the batch.  A line that is
// already certain to be too long for the check fails at once, as the check
// would, without being read whole.
class DroppedLines final : public textio::LineSink {
public:
    explicit DroppedLines(BatchCheck& batch) : batch_(batch) {}
    void line(const textio::LineText& text, textio::LinePart part) override {
        if (part != textio::LinePart::Whole) throw BatchFailure(classify::longerThanMaxCheckedLength("line"));
        batch_.checkLine(text.utf16(widened_));
    }

private:
    BatchCheck& batch_;
    std::u16string widened_;
};

// Opens the dropped file, then starts the batch (so that a file that cannot
// be opened leaves the caption as it was) and reads the file into it.  Only
// a regular file: a named pipe or a device could keep the window waiting for
// ever.  The list's buffers are sized from the file's size first, so that
// they never hold their lines twice while growing.
void checkDroppedFile(const std::filesystem::path& file, textio::Cp932Codec& codec, BatchMainWindow& form,
                      BatchListWindow& list, std::optional<BatchCheck>& batch) {
    textio::InputFile in = textio::InputFile::open(file, textio::InputFile::Accept::RegularFileOnly);
    std::error_code unknownSize;
    const std::uintmax_t bytes = std::filesystem::file_size(file, unknownSize);
    if (!unknownSize) list.resultLines().reserveForFile(bytes);
    batch.emplace(form, list);
    // An address book (a .vcf, told by its content) gives a result line for
    // each telephone number.
    textio::HeadKeepingSource source(in);
    if (source.startsVcard()) {
        for (const textio::VcardCard& card : textio::readVcards(source.readAll(), codec)) {
            for (const textio::VcardTelephone& tel : card.telephones) batch->checkWrittenNumber(tel.number);
        }
        return;
    }
    textio::LineChunkReader reader(codec, classify::kMaxCheckedLength);
    DroppedLines lines(*batch);
    textio::readLines(source, reader, lines);
}

}  // namespace

bool runBatch(BatchMainWindow& form, BatchListWindow& list, const std::optional<std::filesystem::path>& file,
              textio::Cp932Codec& codec) {
    std::optional<BatchCheck> batch;
    try {
        if (!file) throw BatchFailure("no file in the dropped data");
        checkDroppedFile(*file, codec, form, list, batch);
        batch->finish();
        list.setLeft(form.leftEdge());
        list.showInFront();
        return true;
    } catch (const std::exception&) {
        // Nothing is undone: the lines so far stay in the list, the caption
        // keeps what it held.
        if (batch) batch->flush();
        form.showWarning(kFileErrorMessage, classify::kMessageTitle);
        return false;
    }
}

}  // namespace numvora::ui
