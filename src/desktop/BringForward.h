#pragma once

class QWidget;

namespace tunegrid {

// Shows `window` restored from the task bar and asks the window manager to put it in front
// with the focus, as a later copy of the program or the desktop's player controls ask.
void bringWindowForward(QWidget& window);

} // namespace tunegrid
