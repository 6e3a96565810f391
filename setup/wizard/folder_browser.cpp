/*
 * Opens a non-native Qt folder dialog, restricted to folders, at the nearest existing folder above
 * the starting path. It returns the chosen folder in setup text, or nothing when the dialog is
 * cancelled or gives no selection.
 */
#include "setup/wizard/folder_browser.h"

#include <QFileDialog>
#include <filesystem>

#include "setup/wizard/setup_text.h"

namespace kavrik::setup::wizard {

namespace {

// The installation folder usually does not exist yet: open at its nearest existing parent.
QString ExistingParent(const std::string& path) {
    // An empty start opens at the root.
    std::filesystem::path folder(path.empty() ? "/" : path);
    std::error_code error;
    // Climbs through parents until it finds an existing folder or reaches the top. The error_code
    // keeps the lookup from throwing, and a relative path with no existing part ends up empty.
    while (!folder.empty() && !std::filesystem::is_directory(folder, error) && folder != folder.parent_path()) {
        folder = folder.parent_path();
    }
    return QString::fromStdString(folder.string());
}

}  // namespace

std::optional<std::string> QtFolderBrowser::Choose(QWidget* owner, const std::string& title, const std::string& prompt,
                                                   const std::string& start) {
    QFileDialog dialog(owner, FromSetupText(title), ExistingParent(start));
    dialog.setObjectName(QStringLiteral("folderBrowser"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // The Qt dialog is used rather than the native one, so setLabelText below has a label to
    // change.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!prompt.empty()) dialog.setLabelText(QFileDialog::LookIn, FromSetupText(prompt));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return ToSetupText(dialog.selectedFiles().front());
}

}  // namespace kavrik::setup::wizard
