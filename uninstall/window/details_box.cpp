#include "uninstall/window/details_box.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/dialog/dialog_units.h"
#include "uninstall/window/control_text.h"
#include "uninstall/window/pictures.h"

namespace kavrik::uninstall {

DetailsBox::DetailsBox(const UninstallModel& model) {
    const platform::DialogUnits du = platform::FixDialog(*this, platform::DialogFont(), 231, 167);
    setWindowTitle(ControlText(model.Text(text_key::kDetailsTitle)));
    setWindowIcon(ProgramIcon());
    // Text 1401 belongs to a control this box does not have; it is read and shown nowhere.
    (void)model.Text(text_key::kDetailsUnused);

    std::string list;
    for (const auto& line : model.Errors()) list += line + "\r\n";
    auto* text = new QPlainTextEdit(this);
    du.Place(*text, 1005, {7, 7, 217, 129});
    text->setReadOnly(true);
    // Each line names a path and why it stayed: wrapped to the box (a long path anywhere), so
    // that the reason at its end is seen without scrolling.
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setPlainText(ControlText(list));

    auto* ok = new QPushButton("OK", this);
    du.Place(*ok, 1, {90, 146, 50, 14});
    ok->setDefault(true);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
}

void DetailsBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    platform::CentreOnDesktop(*this);
}

}  // namespace kavrik::uninstall
