/*
 * Gives each static text label that has an "&" mnemonic a buddy control, so that Alt with the
 * letter moves the focus there. ConnectLabelMnemonics collects the dialog's focus-taking,
 * non-hidden widgets other than labels once. For each label without a buddy whose plain text has a
 * mnemonic, it asks LabelledControl for a control, judged by geometry in dialog coordinates.
 * Labels whose text is or may be rich are left alone, and the rest are fixed to plain text.
 */
#include "platform/dialog/label_mnemonics.h"

#include <QLabel>
#include <QTextDocument>

#include <limits>

namespace kavrik::platform {

namespace {

// True when some "&" is followed by neither "&" nor white space; each "&&" pair is skipped whole,
// so "&&x" gives false, and a trailing "&" never counts.
bool HasMnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] != QLatin1Char('&') && !text[i + 1].isSpace()) return true;
        ++i;  // "&&" is an "&"
    }
    return false;
}

// isHidden rather than isVisible, so controls of a dialog not yet shown still count unless
// explicitly hidden; the TabFocus bit excludes NoFocus and ClickFocus.
bool TakesFocus(const QWidget& w) { return !w.isHidden() && (w.focusPolicy() & Qt::TabFocus); }

QWidget* LabelledControl(QWidget& dialog, const QLabel& label, const QList<QWidget*>& controls) {
    const QRect text(label.mapTo(&dialog, QPoint(0, 0)), label.size());
    QWidget* right = nullptr;
    QWidget* below = nullptr;
    int rightDistance = std::numeric_limits<int>::max();
    int belowDistance = std::numeric_limits<int>::max();
    for (QWidget* control : controls) {
        const QRect place(control->mapTo(&dialog, QPoint(0, 0)), control->size());
        // Rows match when the vertical extents overlap at all.
        const bool sameRow = place.top() <= text.bottom() && place.bottom() >= text.top();
        // Label left 10, width 60: a control on its row must start at x 40 or more, and one at 80
        // lies 70 away; ties keep the control found first.
        if (sameRow && place.left() >= text.left() + text.width() / 2) {
            const int distance = place.left() - text.left();
            if (distance < rightDistance) {
                rightDistance = distance;
                right = control;
            }
        } else if (place.top() >= text.top() + text.height() / 2 && place.left() < text.right() && place.right() > text.left()) {
            const int distance = place.top() - text.top();
            if (distance < belowDistance) {
                belowDistance = distance;
                below = control;
            }
        }
    }
    // A control to the right wins over one below, however close the one below is.
    if (right != nullptr) return right;
    if (below != nullptr) return below;
    // Else the first control made after the text.
    const QObjectList& siblings = label.parentWidget() != nullptr ? label.parentWidget()->children() : QObjectList();
    // Fallback over the parent's children in creation order; a label not found gives index -1, so
    // i starts at 0 and the loop never runs.
    for (qsizetype i = siblings.indexOf(const_cast<QLabel*>(&label)) + 1; i > 0 && i < siblings.size(); ++i)
        if (auto* w = qobject_cast<QWidget*>(siblings[i]); w != nullptr && controls.contains(w)) return w;
    return nullptr;
}

}  // namespace

void ConnectLabelMnemonics(QWidget& dialog) {
    QList<QWidget*> controls;
    for (QWidget* w : dialog.findChildren<QWidget*>())
        if (qobject_cast<QLabel*>(w) == nullptr && TakesFocus(*w)) controls.push_back(w);
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        // Labels that already have a buddy are kept, so a repeated call assigns only new ones.
        if (label->buddy() != nullptr || !HasMnemonic(label->text())) continue;
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            continue;
        label->setTextFormat(Qt::PlainText);
        if (QWidget* control = LabelledControl(dialog, *label, controls)) label->setBuddy(control);
    }
}

}  // namespace kavrik::platform
