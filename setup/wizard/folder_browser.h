// The folder browser of the destination page, behind an interface so that a test can choose.
#pragma once

#include <optional>
#include <string>

class QWidget;

namespace kavrik::setup::wizard {

class FolderBrowser {
public:
    virtual ~FolderBrowser() = default;
    // The chosen folder's path, or nothing when the user cancels. `title` is the browser's
    // window title, `prompt` the text that tells what to choose, `start` where it opens.
    virtual std::optional<std::string> Choose(QWidget* owner, const std::string& title, const std::string& prompt,
                                              const std::string& start) = 0;
};

// The toolkit's folder dialog, showing folders only; the prompt stands where the dialog names
// the folder it looks in.
class QtFolderBrowser final : public FolderBrowser {
public:
    std::optional<std::string> Choose(QWidget* owner, const std::string& title, const std::string& prompt,
                                      const std::string& start) override;
};

}  // namespace kavrik::setup::wizard
