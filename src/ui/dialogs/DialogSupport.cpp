/*
 * Sets up and places the fixed-size dialogs. setUpFixedDialog gives a dialog its name, title,
 * font, background, icon and size, and centreOnOwner moves it over its owner's window.
 */
#include "ui/dialogs/DialogSupport.h"

#include "ui/common/Fonts.h"
#include "ui/common/Palette.h"

#include <QDialog>

namespace tunegrid {

TwipsScale setUpFixedDialog(QDialog* dialog, QWidget* mainWindow, const QString& name,
                            const QString& title, std::uint32_t background, double widthTwips,
                            double heightTwips) {
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setFont(dialogFont());
    setBackground(dialog, background);
    if (mainWindow)
        dialog->setWindowIcon(mainWindow->windowIcon());
    // The main window's screen decides the DPI whenever there is a main window, so the dialog's
    // twips match its owner's scale.
    const TwipsScale scale = TwipsScale::of(mainWindow ? mainWindow : dialog);
    dialog->setFixedSize(scale.size(widthTwips, heightTwips));
    return scale;
}

void centreOnOwner(QWidget* dialog, const QWidget* owner) {
    if (!owner)
        return;
    const QWidget* ownerWindow = owner->window();
    const QRect area = ownerWindow->frameGeometry();
    QSize own = dialog->frameGeometry().size();
    if (own == dialog->size()) {
        // Not decorated yet: expect the same window frame as the owner has.
        own += area.size() - ownerWindow->geometry().size();
    }
    // Both sizes include the window frame, so the two outer rectangles share a centre. Integer
    // halving can leave the dialog one pixel toward the top-left.
    dialog->move(area.topLeft() +
                 QPoint((area.width() - own.width()) / 2, (area.height() - own.height()) / 2));
}

} // namespace tunegrid
