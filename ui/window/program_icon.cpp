#include "program_icon.h"

// The resources of a static library are registered by hand, outside any namespace.
static void RegisterWindowResources() { Q_INIT_RESOURCE(kavrik_window); }

namespace kavrik::window {

QIcon ProgramIcon() {
    static const bool registered = (RegisterWindowResources(), true);
    (void)registered;
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128}) icon.addFile(QStringLiteral(":/kavrik/kavrik-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace kavrik::window
