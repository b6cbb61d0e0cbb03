// The batch check of a dropped file, without the window toolkit: every line
// goes through Check in batch mode, its answer becomes a result line of the
// result list, and the list is sized to the widest answer of the drop.
//
// A drop can hold a million lines, so the per-line work stays off the
// widgets: the answer and the other per-line effects of Check (caption, its
// left edge, focus and selection of the number box) are kept here and handed
// to the main window only when it can be seen (before a message box, at the
// end, on a failure), the width of each caption is asked once per drop, and
// the result lines reach the list in bulk.  The widgets end up exactly as if
// every line had been applied to them in turn.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "classify/caption_code.h"
#include "classify/check.h"
#include "textio/text_codec.h"

namespace numvora::ui {

inline constexpr std::u16string_view kFileErrorMessage = u"ファイルエラー";

// What the batch needs from the two windows, besides the check's own view
// operations on the main window.  Widths and edges are twips.
class BatchWindows : public classify::CheckView {
public:
    // The caption of lblC, as a text (the batch sets "エラー" and the empty text).
    virtual void setCaptionText(std::u16string_view text) = 0;
    // The width lblC takes when it holds this caption (it sizes itself to it).
    virtual float captionWidthFor(std::u16string_view caption) = 0;
    virtual float numberBoxWidth() = 0;  // txtT

    // The result list window, brought into being hidden and empty if absent.
    virtual void appendResultLines(std::vector<std::u16string>&& lines) = 0;
    virtual void setListWidth(float width) = 0;
    virtual float listWidth() = 0;
    virtual void setWindowWidth(float width) = 0;  // outer width
    virtual float windowClientWidth() = 0;
    virtual void setListLeft(float left) = 0;
    // Brings the window into being if absent, puts its left edge at the main
    // window's (top unchanged) and shows it in front, not modally.
    virtual void showResultWindow() = 0;
};

// A failure of the batch itself: a width beyond 16 bits.
class BatchFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One drop's run over its lines.
class BatchCheck : private classify::CheckView {
public:
    // Empties the caption; the running maximum starts at 0.
    explicit BatchCheck(BatchWindows& windows);

    // Checks one line, adds its result line and widens the list when its
    // answer is the widest so far.  Throws classify::TextTooLong for a line
    // over 32767 characters and BatchFailure for a width beyond 32767.
    void checkLine(std::u16string_view line);

    // Empties the caption and brings the windows up to date.
    void finish();

    // Brings the windows up to date as things stand: the result lines so far
    // in the list, the caption and the number box as the last line left them.
    void flush();

    std::int16_t runningMaximum() const { return runningMaximum_; }

private:
    // The caption as an index: a Code, the error mark, or nothing.
    static constexpr int kNoCaption = -1;
    static constexpr int kErrorMarkCaption = static_cast<int>(classify::kCaptionCount);

    std::u16string_view captionTextOf(int caption) const;
    float widthOf(int caption);

    // The check's view operations, answered from the state kept here.
    void setCaption(classify::Code code) override;
    float captionWidth() override;
    float clientWidth() override;
    void setCaptionLeft(float left) override;
    void focusNumberBox() override;
    void setSelectionStart(std::int32_t start) override;
    void setSelectionLength(std::int32_t length) override;
    void setNumberText(std::u16string_view text) override;
    void showWarning(std::u16string_view text, std::u16string_view title) override;

    BatchWindows& windows_;
    float numberBoxWidth_;
    std::optional<float> formClientWidth_;
    std::array<std::optional<float>, classify::kCaptionCount + 1> captionWidths_{};
    std::int16_t runningMaximum_ = 0;
    std::vector<std::u16string> pendingLines_;

    int caption_ = kNoCaption;
    int shownCaption_ = kNoCaption;
    std::optional<float> pendingCaptionLeft_;
    bool pendingFocus_ = false;
    std::optional<std::int32_t> pendingSelectionStart_;
    std::optional<std::int32_t> pendingSelectionLength_;
};

// The whole batch of one drop: reads the file (none when the drop held no
// file), checks its lines and shows the result list window.  Any failure ends
// the batch with "ファイルエラー"; the lines already checked stay in the list.
// Returns whether the batch ran to its end.
bool runBatch(BatchWindows& windows, const std::optional<std::filesystem::path>& file,
              textio::Cp932Codec& codec);

}  // namespace numvora::ui
