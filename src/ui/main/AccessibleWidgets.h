#pragma once

#include <QAccessible>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace tunegrid {

class CellLabel;

// What a screen reader is told of the cells of the shown page.
class CellVoice {
public:
    virtual ~CellVoice() = default;
    virtual QString cellName(int cell) const = 0;
    virtual QString cellState(int cell) const = 0;
};

// Our own controls as a screen reader meets them: the cells as buttons, the knob as a slider,
// the meters as level bars, the plate and the LED bar as text, the pictures as decoration.
// Qt builds an interface only when an assistive technology asks for one, and every change
// below is told only while one listens: without one, none of this costs anything.
namespace accessibility {

// Registers the interfaces of our controls; calls after the first do nothing.
void install();

// Whether an assistive technology listens.
bool listening();
// For tests, which have none: `hearer` listens instead, and is told of every change; none:
// Qt's own listeners again.
using Hearer = std::function<void(QObject* control, QAccessible::Event change)>;
void hearInstead(Hearer hearer);

// Tells a listening screen reader of every cell whose name or state now reads differently.
void cellsChanged(const std::vector<CellLabel*>& cells, const CellVoice& voice);

// A control's text or value changed.
void nameChanged(QWidget* control);
void valueChanged(QWidget* control, int value);

// Says `text` at once, as a screen reader says a notification, from `control`.
void announce(QWidget* control, const QString& text);

} // namespace accessibility

} // namespace tunegrid
