// The main window over real files in a folder of its own, and a drop onto
// its button as the toolkit delivers it, without the pointer: what the tests
// of the windows under a window manager and under a compositor share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "ui/main_window/drop_button.h"
#include "ui/main_window/form1.h"
#include "ui/prompts/scripted_prompts.h"
#include "ui/result_list/file_system.h"

namespace numvora::ui {

// The toolkit's enter and drop events of data at the middle of the main
// window's button.
inline void dropOnButton(Form1& form, const QMimeData& data) {
    const QPoint centre = form.cmdE->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.cmdE, &enter);
    QDropEvent dropped(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.cmdE, &dropped);
}

class MainWindowOverFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    RealFileSystem files;
    SaveServices services{prompts, files, {dir.path(), dir.path()}};
    std::unique_ptr<Form1> form;

    // A file of these lines in the test's folder, by its full name.
    QString numberFile(const std::string& name, const std::string& lines) const {
        const std::filesystem::path file = std::filesystem::path(dir.path().toStdU16String()) / name;
        std::ofstream(file, std::ios::binary) << lines;
        return QString::fromStdU16String(file.u16string());
    }

    // A drop of that file onto the main window's button.
    void dropFile(const QString& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        dropOnButton(*form, data);
    }
};

}  // namespace numvora::ui
