#pragma once

#include "Plugins/Obsidian/UI/FolderChooser.h"

// The desktop's folder dialog through QFileDialog: folders only, window-modal to the owner's
// window, opened with `open()`. It shows its own title and buttons and never fails.
class QtFolderChooser final : public FolderChooser {
public:
    void chooseFolder(QWidget* owner, Completion completion) override;
};
