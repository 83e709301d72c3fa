#pragma once

#include <QPoint>
#include <QString>

#include <optional>

class QWidget;

namespace tunegrid {

// The two modal conversations of the Options menu: the positioned input box and the refusal.
// Tests answer them without a dialog.
class GridPrompter {
public:
    virtual ~GridPrompter() = default;
    // The typed text, or an empty text when the user cancels. `screenPos` in pixels places the
    // box's top-left corner; empty centres it on `parent`.
    virtual QString askNumber(QWidget* parent, const QString& prompt, const QString& defaultAnswer,
                              std::optional<QPoint> screenPos) = 0;
    // A message box with the exclamation icon and the title "Tunegrid".
    virtual void refuse(QWidget* parent, const QString& message) = 0;
};

// The real dialogs.
class DialogPrompter : public GridPrompter {
public:
    QString askNumber(QWidget* parent, const QString& prompt, const QString& defaultAnswer,
                      std::optional<QPoint> screenPos) override;
    void refuse(QWidget* parent, const QString& message) override;
};

} // namespace tunegrid
