// The batch check of a dropped file, without the window toolkit: every line
// goes through Check in batch mode, its answer becomes a result line of the
// result list, and the list is sized to the widest answer of the drop.
//
// A drop can hold a million lines, so the per-line work stays off the
// widgets: the answer and the other per-line effects of Check (caption, its
// left edge, focus and selection of the number box) are kept here and handed
// to the main window only when it can be seen (before a message box, at the
// end, on a failure), the width of each caption is asked once per drop, and
// each line with its answer code goes straight into the list's compact
// entries, whose rows appear in one insertion.  The widgets end up exactly as
// if every line had been applied to them in turn.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "classify/caption_code.h"
#include "classify/check.h"
#include "textio/text_codec.h"
#include "ui/result_list/batch_list_window.h"

namespace numvora::ui {

inline constexpr std::u16string_view kFileErrorMessage = u"ファイルエラー";

// The main window's half of what the batch needs, besides the check's own
// view operations.  Widths and edges are twips.
class BatchMainWindow : public classify::CheckView {
public:
    // The caption of lblC, as a text (the batch sets "エラー" and the empty text).
    virtual void setCaptionText(std::u16string_view text) = 0;
    // The width lblC takes when it holds this caption (it sizes itself to it).
    virtual float captionWidthFor(std::u16string_view caption) = 0;
    virtual float numberBoxWidth() const = 0;  // txtT
    virtual float leftEdge() const = 0;        // the window's outer left edge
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
    BatchCheck(BatchMainWindow& form, BatchListWindow& list);

    // Checks one line, adds its result line and widens the list when its
    // answer is the widest so far.  Throws classify::TextTooLong for a line
    // over kMaxCheckedLength characters and BatchFailure for a width beyond 32767.
    void checkLine(std::u16string_view line) { checkAndList(line, line); }
    // The same for a number of an address book: its result line shows it as
    // written, its answer is the check of what the reading of numbers as
    // people write them makes of it ("090-1234-5678").
    void checkWrittenNumber(std::u16string_view written);

    // Empties the caption and brings the windows up to date.
    void finish();

    // Brings the windows up to date as things stand: the result lines so far
    // in the list, the caption and the number box as the last line left them.
    void flush();

private:
    // The caption as an index: a Code, the error mark, or nothing.
    static constexpr int kNoCaption = -1;
    static constexpr int kErrorMarkCaption = classify::kErrorAnswer;

    void checkAndList(std::u16string_view checked, std::u16string_view shown);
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

    BatchMainWindow& form_;
    BatchListWindow& list_;
    ResultLines& lines_;
    float numberBoxWidth_;
    std::optional<float> formClientWidth_;
    std::array<std::optional<float>, classify::kAnswerCount> captionWidths_{};
    std::int16_t runningMaximum_ = 0;
    std::u16string read_;  // a written number as the check reads it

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
bool runBatch(BatchMainWindow& form, BatchListWindow& list, const std::optional<std::filesystem::path>& file,
              textio::Cp932Codec& codec);

}  // namespace numvora::ui
