#include "decoded_text_box.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

namespace kavrik::window {

namespace {

// The document's text exactly as it holds it: no-break spaces stay (plain text would turn them
// into spaces), paragraphs end in "\n".
QString HeldText(const QTextDocument& document) {
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

}  // namespace

std::optional<TextGrowth> GrowthOf(const QString& shown, const QString& wanted) {
    if (shown.isEmpty()) return TextGrowth{wanted.size(), 0};
    if (wanted.isEmpty()) return std::nullopt;
    // The old text's beginning is somewhere in the new text, and from there on the new text is
    // the old one cut short. The first such place wins: it adds the least. Where much of the
    // old text is kept its first characters find the place at once; then the short tails.
    const qsizetype probeSize = std::min<qsizetype>(shown.size(), 256);
    const QStringView probe = QStringView(shown).left(probeSize);
    const auto continues = [&](qsizetype at) {
        const qsizetype kept = wanted.size() - at;
        return kept <= shown.size() && QStringView(wanted).mid(at) == QStringView(shown).left(kept);
    };
    for (qsizetype at = wanted.indexOf(probe); at >= 0; at = wanted.indexOf(probe, at + 1))
        if (continues(at)) return TextGrowth{at, wanted.size() - at};
    for (qsizetype at = std::max<qsizetype>(0, wanted.size() - probeSize + 1); at < wanted.size(); ++at)
        if (continues(at)) return TextGrowth{at, wanted.size() - at};
    return std::nullopt;
}

DecodedTextBox::DecodedTextBox(QWidget* parent) : QPlainTextEdit(parent), mark_(new QToolButton(this)) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabChangesFocus(true);
    // The text only grows at the top and is cut at the bottom; there is nothing to undo.
    document()->setUndoRedoEnabled(false);

    mark_->setObjectName(QStringLiteral("newText"));
    mark_->setText(QStringLiteral("New text"));
    mark_->setToolTip(QStringLiteral("New text came in above; click to go to it"));
    mark_->setArrowType(Qt::UpArrow);
    mark_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mark_->setFocusPolicy(Qt::NoFocus);
    mark_->setCursor(Qt::PointingHandCursor);
    mark_->setAutoFillBackground(true);
    mark_->hide();
    connect(mark_, &QToolButton::clicked, this, [this] { verticalScrollBar()->setValue(0); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &DecodedTextBox::ScrolledTo);
}

bool DecodedTextBox::NewTextMarked() const { return mark_->isVisible(); }

bool DecodedTextBox::Holding() const { return verticalScrollBar()->value() > 0 || textCursor().hasSelection(); }

void DecodedTextBox::ShowText(const QString& text) {
    QTextDocument& doc = *document();
    const QString shown = HeldText(doc);
    if (shown == text) return;
    QScrollBar* bar = verticalScrollBar();
    const std::optional<TextGrowth> growth = GrowthOf(shown, text);
    if (!growth) {
        // Another text altogether ("Clear"): shown anew at the same scroll position.
        const int position = bar->value();
        setPlainText(text);
        bar->setValue(position);
        return;
    }

    const bool hold = Holding();
    const QTextBlock top = firstVisibleBlock();
    const int topBlock = top.blockNumber();
    const int linesIntoTop = bar->value() - top.firstLineNumber();
    const QString added = text.left(growth->added);

    // The user's cursor and selection move with the characters they are on.
    QTextCursor edit(&doc);
    edit.beginEditBlock();
    if (growth->kept < shown.size()) {
        edit.setPosition(static_cast<int>(growth->kept));
        edit.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
    }
    edit.setPosition(0);
    edit.insertText(added);
    edit.endEditBlock();

    if (hold) {
        const QTextBlock anchor = doc.findBlockByNumber(topBlock + static_cast<int>(added.count(QLatin1Char('\n'))));
        if (anchor.isValid()) bar->setValue(anchor.firstLineNumber() + linesIntoTop);
        if (bar->value() > 0) {
            PlaceMark();
            mark_->show();
        }
    } else {
        bar->setValue(0);
    }
}

void DecodedTextBox::ScrolledTo(int value) {
    if (value == 0) mark_->hide();
}

void DecodedTextBox::PlaceMark() {
    mark_->adjustSize();
    const QRect room = viewport()->geometry();
    mark_->move(room.right() + 1 - mark_->width() - 2, room.top() + 2);
}

void DecodedTextBox::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    PlaceMark();
}

}  // namespace kavrik::window
