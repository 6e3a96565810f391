#include "setup/wizard/template_dialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "setup/wizard/setup_art.h"
#include "setup/wizard/setup_text.h"

namespace kavrik::setup::wizard {

TemplateDialog::TemplateDialog(QWidget* owner, int widthUnits, int heightUnits)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      units_(DialogFont()) {
    setFont(DialogFont());
    setFixedSize(units_.X(widthUnits), units_.Y(heightUnits));
    setWindowIcon(SetupIcon());
}

void TemplateDialog::Place(QWidget* control, int id, UnitRect rect) {
    control->setObjectName(QString::number(id));
    control->setGeometry(units_.ToPixels(rect.x, rect.y, rect.width, rect.height));
}

QLabel* TemplateDialog::AddText(int id, UnitRect rect, const std::string& text) {
    auto* label = new QLabel(FromSetupText(text), this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(label, id, rect);
    return label;
}

QPushButton* TemplateDialog::AddButton(int id, UnitRect rect, const std::string& text) {
    auto* button = new QPushButton(FromSetupText(text), this);
    Place(button, id, rect);
    return button;
}

void TemplateDialog::CentreOnDesktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect desktop = screen->geometry();
    move(desktop.x() + (desktop.width() - width()) / 2, desktop.y() + (desktop.height() - height()) / 2);
}

void TemplateDialog::showEvent(QShowEvent* event) {
    CentreOnDesktop();
    QDialog::showEvent(event);
}

}  // namespace kavrik::setup::wizard
