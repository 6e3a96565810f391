#include "uninstall/window/confirmation_box.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "uninstall/command_codes.h"
#include "uninstall/window/dialog_layout.h"
#include "uninstall/window/pictures.h"

namespace kavrik::uninstall {

ConfirmationBox::ConfirmationBox(const UninstallModel& model) {
    const DialogUnits du = PrepareBox(*this, 321, 71);
    setWindowTitle(ControlText(model.Text(text_key::kConfirmTitle)));
    setWindowIcon(ProgramIcon());

    auto* icon = new QLabel(this);
    icon->setObjectName("1015");
    const QRect iconRect = du.Rect(14, 9, 20, 20);
    icon->setGeometry(iconRect);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(iconRect.size()));

    auto* question = new QLabel(ControlText(model.TextWithProduct(text_key::kConfirmQuestion)), this);
    question->setObjectName("1009");
    question->setGeometry(du.Rect(52, 8, 259, 35));
    question->setWordWrap(true);
    question->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* yes = new QPushButton("&Yes", this);
    yes->setObjectName("1059");
    yes->setGeometry(du.Rect(96, 50, 56, 14));
    yes->setDefault(true);
    auto* no = new QPushButton("&No", this);
    no->setObjectName("1060");
    no->setGeometry(du.Rect(169, 50, 56, 14));
    connect(yes, &QPushButton::clicked, this, [this] { done(kStartRemoval); });
    connect(no, &QPushButton::clicked, this, [this] { done(kEndUninstall); });
    yes->setFocus();
}

void ConfirmationBox::reject() { done(kEndUninstall); }

void ConfirmationBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnDesktop(*this);
}

}  // namespace kavrik::uninstall
