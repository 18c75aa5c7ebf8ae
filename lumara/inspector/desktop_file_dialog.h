// The inspector's file dialogs served by the desktop's dialog program.
#pragma once

#include "lumara/inspector/file_dialog.h"

namespace Lumara {

class DesktopFileDialog final : public FileDialog {
public:
    std::filesystem::path openFile(std::span<const Filter> filters) override;
    std::filesystem::path saveFile(std::span<const Filter> filters) override;
};

} // namespace Lumara
