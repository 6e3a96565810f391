// Message boxes behind one interface, so that a test can see and answer them and a run without
// a display can write them instead. Every call names the owner window, the caption and the text,
// in that order; the texts are bytes, UTF-8 where they are valid UTF-8 (see dialog_text.h).
#pragma once

#include <cstdio>
#include <string_view>

class QWidget;

namespace kavrik::platform {

enum class MessageIcon { None, Warning, Error, Question };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // A box with one OK button; returns when it is closed. A null owner: a box of its own.
    virtual void Show(QWidget* owner, std::string_view caption, std::string_view text, MessageIcon icon) = 0;
    // Yes and No with the question icon, Yes the default; true for Yes.
    virtual bool AskYesNo(QWidget* owner, std::string_view caption, std::string_view text) = 0;
};

// For runs without a display or without a person: each message is its text on one line of
// `out` (the caption says nothing a log needs); a question is written the same way and gets
// the answer given here, No unless told otherwise.
class ConsoleMessageBoxes final : public MessageBoxes {
public:
    explicit ConsoleMessageBoxes(std::FILE* out = stderr, bool answer = false) : out_(out), answer_(answer) {}
    void Show(QWidget* owner, std::string_view caption, std::string_view text, MessageIcon icon) override;
    bool AskYesNo(QWidget* owner, std::string_view caption, std::string_view text) override;

private:
    void WriteLine(std::string_view text);

    std::FILE* out_;
    bool answer_;
};

}  // namespace kavrik::platform
