/*
 * Asks whether a shared file is to be removed, filling the record's question with the file's name
 * for %1 and its folder for %2. Ampersands in both are doubled, so they show as written instead of
 * as mnemonics. Four buttons end the box with their answer code, which becomes the result of exec;
 * Yes is the default.
 */
#include "uninstall/window/shared_file_box.h"

#include <QLabel>
#include <QPushButton>

#include "platform/dialog/dialog_units.h"
#include "setupsupport/paths.h"
#include "uninstall/command_codes.h"
#include "uninstall/window/control_text.h"

namespace kavrik::uninstall {

SharedFileBox::SharedFileBox(const UninstallModel& model, const std::string& path, QWidget* owner) : QDialog(owner) {
    const platform::DialogUnits du = platform::FixDialog(*this, platform::DialogFont(), 321, 122);
    setWindowTitle("Remove Shared File?");

    // The question's own "&" is a mnemonic; one in the file's name or folder is itself.
    const auto [folder, name] = setupsupport::SplitPath(path);
    const auto literal = [](std::string text) {
        // Each "&" gets a second one in front, and the search resumes past both: "a&b&c" becomes
        // "a&&b&&c".
        for (std::size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 2)) text.insert(at, 1, '&');
        return text;
    };
    const std::string text =
        ReplaceFirst(ReplaceFirst(model.Text(text_key::kSharedFileQuestion), "%1", literal(name)), "%2", literal(folder));
    auto* question = new QLabel(ControlText(text), this);
    // Plain text, so a path is never taken for rich text.
    question->setTextFormat(Qt::PlainText);
    du.Place(*question, 1009, {10, 10, 302, 80});
    question->setWordWrap(true);
    question->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    struct Button {
        int id;
        const char* text;
        int x;
    };
    for (const Button& b : {Button{kAnswerYes, "&Yes", 33}, Button{kAnswerYesToAll, "Yes to &All", 98},
                            Button{kAnswerNo, "&No", 163}, Button{kAnswerNoToAll, "N&o to All", 228}}) {
        auto* button = new QPushButton(b.text, this);
        du.Place(*button, b.id, {b.x, 98, 56, 14});
        // Only Yes is the default, has the focus and is the label's buddy.
        if (b.id == kAnswerYes) {
            button->setDefault(true);
            button->setFocus();
            // With a control of its own the text shows "&&" as "&" and its mnemonic underlined.
            question->setBuddy(button);
        }
        const int id = b.id;
        // The answer code is copied into the lambda and passed to done.
        connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
    }
}

}  // namespace kavrik::uninstall
