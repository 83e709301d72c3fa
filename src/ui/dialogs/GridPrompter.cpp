/*
 * Shows the Options menu's real input box and warning box. Both are modal, take their title from
 * kPlaceholder and have fixed object names.
 */
#include "ui/dialogs/GridPrompter.h"

#include "core/TrackEntry.h"

#include <QInputDialog>
#include <QMessageBox>

namespace tunegrid {

QString DialogPrompter::askNumber(QWidget* parent, const QString& prompt,
                                  const QString& defaultAnswer, std::optional<QPoint> screenPos) {
    QInputDialog box(parent);
    box.setObjectName(QStringLiteral("gridPrompt"));
    box.setWindowTitle(QLatin1String(kPlaceholder));
    box.setLabelText(prompt);
    box.setTextValue(defaultAnswer);
    // The box is sized before it is moved, so centring uses its real width and height.
    box.adjustSize();
    if (screenPos) {
        box.move(*screenPos);
    } else if (parent) {
        const QRect frame = parent->frameGeometry();
        box.move(frame.center() - QPoint(box.width() / 2, box.height() / 2));
    }
    // A rejected box returns an empty text, which the caller cannot tell apart from an empty
    // answer that was accepted.
    if (box.exec() != QDialog::Accepted)
        return QString();
    return box.textValue();
}

void DialogPrompter::refuse(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Warning, QLatin1String(kPlaceholder), message, QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("gridRefusal"));
    box.exec();
}

} // namespace tunegrid
