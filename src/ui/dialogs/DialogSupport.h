#pragma once

#include "ui/common/TwipsScale.h"

#include <QString>

#include <cstdint>

class QDialog;
class QWidget;

namespace tunegrid {

// The program's own windows over the main window: modal, of a fixed size, with a title bar that
// has a close button only.
inline constexpr Qt::WindowFlags kFixedDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// What every such window shares: its name and title, the dialogs' font, a solid background, the
// main window's icon, and its client size in twips at the main window's DPI. Returns that DPI's
// scale, by which the window places its controls.
TwipsScale setUpFixedDialog(QDialog* dialog, QWidget* mainWindow, const QString& name,
                            const QString& title, std::uint32_t background, double widthTwips,
                            double heightTwips);

// Moves the dialog so that its centre lies on the centre of the owner's top-level window.
void centreOnOwner(QWidget* dialog, const QWidget* owner);

} // namespace tunegrid
