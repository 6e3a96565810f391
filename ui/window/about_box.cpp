/*
 * Builds the About dialog: a 48-pixel program icon beside a two-line text with the version from
 * KAVRIK_VERSION, above an OK button that accepts the dialog.
 */
#include "about_box.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/dialog/dialog_units.h"
#include "program_icon.h"

namespace kavrik::window {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About KAVRIK"));
    setFont(platform::DialogFont(platform::FontFace::Sans, platform::FontSize::WholePixels));
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    icon->setObjectName(QStringLiteral("icon"));
    // QStringLiteral takes only a string literal, so KAVRIK_VERSION must expand to one.
    auto* text = new QLabel(
        QStringLiteral("KAVRIK Version %1\nHFDL (HF Data Link) receiver and decoder").arg(QStringLiteral(KAVRIK_VERSION)), this);
    text->setObjectName(QStringLiteral("text"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(12);
    row->addWidget(text, 1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(row);
    column->addWidget(buttons);
    // The size is fixed at the layout's hint once the font and all widgets are set, so the box
    // cannot be resized.
    setFixedSize(sizeHint());
}

}  // namespace kavrik::window
