/*
 * Restores a minimized window and puts it in front.
 */
#include "desktop/BringForward.h"

#include <QWidget>

namespace tunegrid {

void bringWindowForward(QWidget& window) {
    // Only the minimized flag is cleared, so a maximized or full-screen state survives the
    // restore.
    if (window.isMinimized())
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace tunegrid
