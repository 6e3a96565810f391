// Static texts with "&" in them ("&Name:", "E&xisting Folders:"): the letter after the "&"
// shows underlined, "&&" shows one "&", and Alt with the letter puts the focus on the control
// the text labels: the nearest control that takes the focus on the text's row to its right,
// else the nearest one below it, else the next one after it.
#pragma once

class QWidget;

namespace kavrik::platform {

// For every such text of the dialog that has no control of its own yet; call it when the
// dialog's controls are all there (before it shows) and again after a text gains an "&".
void ConnectLabelMnemonics(QWidget& dialog);

}  // namespace kavrik::platform
