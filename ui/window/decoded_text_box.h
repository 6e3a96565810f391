// The decoded text box (1002): the window text, newest burst on top, wrapped at the box's
// width. New text goes in without disturbing the reader: while the view is scrolled down from
// the top or text is selected, the lines on screen and the selection stay where they are and
// a small "New text" mark at the top says that more came (clicking it goes to the top);
// otherwise the box shows the top, where the newest text is.
//
// Window thread only.
#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <optional>

class QToolButton;

namespace kavrik::window {

// How the text shown (`shown`) becomes the new text (`wanted`) when text was put in front and
// old text cut off behind: `added` characters of `wanted` are new and `kept` characters of
// `shown` follow them. Empty when `wanted` is no such continuation of `shown` (after "Clear").
struct TextGrowth {
    qsizetype added = 0;
    qsizetype kept = 0;
};
std::optional<TextGrowth> GrowthOf(const QString& shown, const QString& wanted);

class DecodedTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DecodedTextBox(QWidget* parent = nullptr);

    // Shows `text` (lines ending in "\n"), keeping the reader's place as described above.
    void ShowText(const QString& text);
    // True while the "New text" mark shows.
    bool NewTextMarked() const;
    // The mark, for tests.
    QToolButton* NewTextMark() const { return mark_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool Holding() const;
    void PlaceMark();
    void ScrolledTo(int value);

    QToolButton* mark_;
};

}  // namespace kavrik::window
