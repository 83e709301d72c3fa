/*
 * Gives the program's drawn controls an accessible face and passes their changes on to screen
 * readers. interfaceFor is the factory Qt asks for each widget; it picks a wrapper by the widget's
 * class and returns nothing for the rest, which keep Qt's own interfaces. The functions of the
 * accessibility namespace send change events only while listening() holds, through Qt or, once
 * hearInstead has set one, through the test hearer alone. Actions a reader asks for are queued
 * through later, so its answer goes out first.
 */
#include "ui/main/AccessibleWidgets.h"

#include "ui/common/PictureBox.h"
#include "ui/dialogs/DialogWidgets.h"
#include "ui/main/AmpDials.h"
#include "ui/main/AmpFrame.h"
#include "ui/main/CellLabel.h"
#include "ui/main/frmMain.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tunegrid {

namespace {

const QString kEditAction = QStringLiteral("Edit");
const QString kDeleteAction = QStringLiteral("Delete");

// A screen reader waits for the answer to an action; the editor and the delete prompt are
// modal and would keep it waiting until they close. The action runs once the answer is out.
template <class W, class F> void later(W* widget, F&& run) {
    // The queued call runs after the current event; the guarded pointer drops it when the widget
    // is gone by then.
    QMetaObject::invokeMethod(
        widget,
        [w = QPointer<W>(widget), run = std::forward<F>(run)] {
            if (w)
                run(*w);
        },
        Qt::QueuedConnection);
}

class AccessibleCell : public QAccessibleWidget {
public:
    explicit AccessibleCell(CellLabel* cell) : QAccessibleWidget(cell, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        const CellVoice* v = voice();
        switch (t) {
        case QAccessible::Name:
            // The voice comes from the main window; a cell in any other window reads its own label
            // text and no state.
            return v ? v->cellName(cell()->index()) : cell()->text();
        case QAccessible::Description:
            return v ? v->cellState(cell()->index()) : QString();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override { return {pressAction(), kEditAction, kDeleteAction}; }
    QString localizedActionDescription(const QString& name) const override {
        if (name == pressAction())
            return QStringLiteral("Plays the track, or queues it while another plays");
        if (name == kEditAction)
            return QStringLiteral("Opens the track editor");
        if (name == kDeleteAction)
            return QStringLiteral("Empties the cell, after asking");
        return QString();
    }
    void doAction(const QString& name) override {
        // The mouse buttons that do these on the cell.
        const Qt::MouseButton button = name == pressAction()   ? Qt::LeftButton
                                       : name == kEditAction   ? Qt::RightButton
                                       : name == kDeleteAction ? Qt::MiddleButton
                                                               : Qt::NoButton;
        // Any other action name is ignored; a known one presses the cell later, as that mouse
        // button would.
        if (button != Qt::NoButton)
            later(cell(), [button](CellLabel& c) { c.press(button); });
    }

private:
    CellLabel* cell() const { return static_cast<CellLabel*>(widget()); }
    const CellVoice* voice() const {
        // The main window is found as the cell's top-level window; any other window yields no
        // voice.
        const auto* window = qobject_cast<const frmMain*>(widget()->window());
        return window ? window->cellVoice() : nullptr;
    }
};

// A read-out of 0 to 100 that a screen reader can read, and for the knob also set.
class AccessibleValue : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    AccessibleValue(QWidget* w, QAccessible::Role role, QString name)
        : QAccessibleWidget(w, role), name_(std::move(name)) {}

    // Handing out the value interface is what lets a reader treat the control as a value it can
    // read and, for the knob, set.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return name_;
        if (t == QAccessible::Value)
            return QString::number(percent()) + QStringLiteral(" %");
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return percent(); }
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
    void setCurrentValue(const QVariant& value) override {
        auto* knob = qobject_cast<KnobDial*>(widget());
        bool ok = false;
        const double asked = value.toDouble(&ok);
        // Only the knob takes a value; a meter, a value that is not a number, and infinity or NaN
        // are ignored. The value is clamped and rounded: 120.4 asks for 100, 47.6 for 48.
        if (!knob || !ok || !std::isfinite(asked))
            return;
        const int percent = int(std::lround(std::clamp(asked, 0.0, 100.0)));
        later(knob, [percent](KnobDial& k) { k.askFor(percent); });
    }

private:
    // A knob below 0 reads 0; a meter's deflection is clamped to 0..1 and scaled, so 0.734 reads
    // 73.
    int percent() const {
        if (const auto* knob = qobject_cast<const KnobDial*>(widget()))
            return std::max(0, knob->percent());
        if (const auto* meter = qobject_cast<const MeterDial*>(widget()))
            return int(std::lround(std::clamp(meter->deflection(), 0.0, 1.0) * 100));
        return 0;
    }

    QString name_;
};

// A piece of text that is drawn, not typed: its words, and what they are.
class AccessibleReadout : public QAccessibleWidget {
public:
    AccessibleReadout(QWidget* w, QString what)
        : QAccessibleWidget(w, QAccessible::StaticText), what_(std::move(what)) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return words();
        if (t == QAccessible::Description)
            return what_;
        return QAccessibleWidget::text(t);
    }

private:
    QString words() const {
        if (const auto* led = qobject_cast<const AmpFrame*>(widget()))
            return led->caption();
        // Only a plate showing its own text reads; its name and blank faces read as nothing.
        if (const auto* plate = qobject_cast<const PlateDial*>(widget()))
            return plate->face() == PlateFace::Text ? plate->text() : QString();
        if (const auto* label = qobject_cast<const DialogLabel*>(widget()))
            return label->text();
        return QString();
    }

    QString what_;
};

// A picture says nothing; one that holds controls (the amplifier) is the group they are in.
class AccessiblePicture : public QAccessibleWidget {
public:
    explicit AccessiblePicture(QWidget* w) : QAccessibleWidget(w, QAccessible::Graphic) {}

    // Asked each time: the controls over a picture may come after its first question.
    QAccessible::Role role() const override {
        // The controls laid over a picture are its direct children, so a picture with any reads as
        // their group.
        return widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty()
                   ? QAccessible::Graphic
                   : QAccessible::Grouping;
    }
};

// Shown for a moment each time it has something to say: a screen reader speaks a notification
// as it appears, wherever the focus is.
class Announcer : public QWidget {
public:
    // The zero size and mouse transparency keep it out of sight and out of the way; the object
    // name is how announce finds it again.
    explicit Announcer(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("announcer"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(0, 0);
    }
};

class AccessibleAnnouncer : public QAccessibleWidget {
public:
    explicit AccessibleAnnouncer(QWidget* w) : QAccessibleWidget(w, QAccessible::Notification) {}
};

QAccessibleInterface* interfaceFor(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* w = static_cast<QWidget*>(object);
    // The first matching class decides which wrapper a widget gets.
    if (auto* cell = qobject_cast<CellLabel*>(w))
        return new AccessibleCell(cell);
    if (qobject_cast<KnobDial*>(w))
        return new AccessibleValue(w, QAccessible::Slider, QStringLiteral("Volume"));
    if (auto* meter = qobject_cast<MeterDial*>(w))
        return new AccessibleValue(w, QAccessible::ProgressBar,
                                   meter->side() == 0 ? QStringLiteral("Left level")
                                                      : QStringLiteral("Right level"));
    if (qobject_cast<PlateDial*>(w))
        return new AccessibleReadout(w, QStringLiteral("Time left"));
    if (qobject_cast<AmpFrame*>(w))
        return new AccessibleReadout(w, QStringLiteral("Now playing"));
    if (qobject_cast<DialogLabel*>(w))
        return new AccessibleReadout(w, QString());
    if (qobject_cast<PictureBox*>(w) || qobject_cast<PointerLayer*>(w) || qobject_cast<LedBar*>(w))
        return new AccessiblePicture(w);
    // The name alone is not enough: only a real Announcer reads as a notification.
    if (w->objectName() == QLatin1String("announcer") && dynamic_cast<Announcer*>(w))
        return new AccessibleAnnouncer(w);
    return nullptr;
}

accessibility::Hearer& hearer() {
    // Empty until hearInstead sets one; an empty function tests false, so Qt's listeners are used.
    static accessibility::Hearer h;
    return h;
}

void send(QObject* object, QAccessible::Event type) {
    // A set hearer takes the event instead of Qt, never as well.
    if (hearer()) {
        hearer()(object, type);
        return;
    }
    QAccessibleEvent event(object, type);
    QAccessible::updateAccessibility(&event);
}

} // namespace

namespace accessibility {

void install() {
    // The static is initialised once, so the factory is installed only on the first call.
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    Q_UNUSED(installed);
}

bool listening() {
    // A set hearer counts as listening, so tests see events with no assistive technology running.
    return hearer() || QAccessible::isActive();
}

void hearInstead(Hearer h) {
    hearer() = std::move(h);
}

void cellsChanged(const std::vector<CellLabel*>& cells, const CellVoice& voice) {
    if (!listening())
        return;
    // Each cell keeps what it was last spoken as; only a difference sends an event, and a cell
    // whose name and state both changed sends two. The new words are stored even when nothing was
    // sent.
    for (CellLabel* cell : cells) {
        const QString name = voice.cellName(cell->index());
        const QString state = voice.cellState(cell->index());
        if (name != cell->spokenName())
            send(cell, QAccessible::NameChanged);
        if (state != cell->spokenState())
            send(cell, QAccessible::DescriptionChanged);
        cell->setSpoken(name, state);
    }
}

void nameChanged(QWidget* control) {
    if (listening())
        send(control, QAccessible::NameChanged);
}

void valueChanged(QWidget* control, int value) {
    if (!listening())
        return;
    // The hearer is told only the kind of change; Qt's event also carries the new value.
    if (hearer()) {
        hearer()(control, QAccessible::ValueChanged);
        return;
    }
    QAccessibleValueChangeEvent event(control, value);
    QAccessible::updateAccessibility(&event);
}

void announce(QWidget* control, const QString& text) {
    if (!listening() || text.isEmpty())
        return;
    // The announcer is a direct child of the control, made and shown on the first announcement and
    // reused after.
    auto* announcer =
        control->findChild<QWidget*>(QStringLiteral("announcer"), Qt::FindDirectChildrenOnly);
    if (!announcer) {
        announcer = new Announcer(control);
        announcer->show();
    }
    // The name carries the words; the show event is what a reader speaks.
    announcer->setAccessibleName(text);
    send(announcer, QAccessible::ObjectShow);
}

} // namespace accessibility

} // namespace tunegrid
