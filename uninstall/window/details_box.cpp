#include "uninstall/window/details_box.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "uninstall/window/dialog_layout.h"
#include "uninstall/window/pictures.h"

namespace kavrik::uninstall {

DetailsBox::DetailsBox(const UninstallModel& model) {
    const DialogUnits du = PrepareBox(*this, 231, 167);
    setWindowTitle(ControlText(model.Text(text_key::kDetailsTitle)));
    setWindowIcon(ProgramIcon());
    // Text 1401 belongs to a control this box does not have; it is read and shown nowhere.
    (void)model.Text(text_key::kDetailsUnused);

    std::string list;
    for (const auto& line : model.Errors()) list += line + "\r\n";
    auto* text = new QPlainTextEdit(this);
    text->setObjectName("1005");
    text->setGeometry(du.Rect(7, 7, 217, 129));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setPlainText(ControlText(list));

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setGeometry(du.Rect(90, 146, 50, 14));
    ok->setDefault(true);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
}

void DetailsBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnDesktop(*this);
}

}  // namespace kavrik::uninstall
