// A modal dialog laid out like its template: a fixed size and control rectangles in dialog
// units of the desktop's 8-point font, a caption with a close button, centred on the desktop
// when shown. Every control is named after its control id ("1003"), so a test finds it as the
// user sees it.
#pragma once

#include <QDialog>
#include <string>

#include "platform/dialog/dialog_units.h"

class QLabel;
class QPushButton;

namespace kavrik::setup::wizard {

using platform::UnitRect;

class TemplateDialog : public QDialog {
public:
    TemplateDialog(QWidget* owner, int widthUnits, int heightUnits);

protected:
    // A static text: word-wrapped, top left, as the template's text controls are.
    QLabel* AddText(int id, UnitRect rect, const std::string& text);
    QPushButton* AddButton(int id, UnitRect rect, const std::string& text);
    void Place(QWidget* control, int id, UnitRect rect) { units_.Place(*control, id, rect); }
    void showEvent(QShowEvent* event) override;

    platform::DialogUnits units_;
};

}  // namespace kavrik::setup::wizard
