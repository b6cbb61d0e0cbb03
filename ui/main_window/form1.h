// The main window: the number box txtT, the check button cmdE (also the drop
// target for a file of numbers) and the answer label lblC.  It is the check's
// view, and brings the result list window into being and closes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <QPointer>
#include <QSize>
#include <QWidget>

#include "ui/geometry/twips.h"
#include "ui/geometry/window_frame.h"
#include "ui/main_window/batch_check.h"
#include "ui/prompts/prompts.h"
#include "ui/result_list/form2.h"
#include "ui/result_list/save_flow.h"

class QLabel;
class QLineEdit;
class QMimeData;

namespace numvora::ui {

class DropButton;

class Form1 final : public QWidget, public BatchMainWindow {
    Q_OBJECT
public:
    // services must outlive the window; its prompts serve both windows.
    explicit Form1(const SaveServices& services);
    ~Form1() override;

    // The check with its arguments unchanged, and the input-error box.
    void Check(std::u16string_view carri, std::int16_t intDADflg);
    void ErrM(std::u16string_view message);

    // lblC's caption as the program holds it (CR LF kept).
    const std::u16string& caption() const { return caption_; }
    // The result list window, when it exists.
    Form2* existingForm2() const;

    QLineEdit* txtT = nullptr;
    DropButton* cmdE = nullptr;
    QLabel* lblC = nullptr;

    // The view operations of the check (twips).
    void setCaption(classify::Code code) override;
    float captionWidth() override;
    float clientWidth() override;
    void setCaptionLeft(float left) override;
    void focusNumberBox() override;
    void setSelectionStart(std::int32_t start) override;
    void setSelectionLength(std::int32_t length) override;
    void setNumberText(std::u16string_view text) override;
    void showWarning(std::u16string_view text, std::u16string_view title) override;

    // The batch check's view of the window: lblC's caption and the width it
    // takes for a caption, txtT's width, the window's outer left edge.
    void setCaptionText(std::u16string_view text) override;
    float captionWidthFor(std::u16string_view caption) override;
    float numberBoxWidth() const override;
    float leftEdge() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The five events of the window.
    void Form_Load();
    void txtT_Change();
    void cmdE_Click();
    void cmdE_DragDrop(const QMimeData& data);  // the batch check, in form1_batch.cpp
    void Form_Unload();

    void buildControls();
    void fitHeightToTallestCaption();
    void keepWhollyOnScreen();
    void showCaptionWholeWhenCut();
    QSize measuredCaption(const std::u16string& text);

    // The result list window, brought into being hidden when absent.
    Form2& form2();

    Prompts& prompts() const { return services_.prompts; }

    SaveServices services_;
    Twips twips_;
    QPointer<Form2> form2_;
    std::u16string caption_;
    // Measured once per distinct caption.
    std::unordered_map<std::u16string, QSize> captionSizes_;
    std::unique_ptr<WindowFrame> frame_;
};

}  // namespace numvora::ui
