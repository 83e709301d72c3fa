#pragma once

#include <QObject>

class QMenu;
class QSlider;

namespace tunegrid {

class OutputRouting;

// The Output Device menu: the show's outputs, then pre-listen's own section with its outputs and
// its volume. Shows the routing's items as they stand and hands it every choice; rebuilt
// whenever they change.
class OutputDeviceMenu : public QObject {
    Q_OBJECT
public:
    OutputDeviceMenu(QMenu& menu, OutputRouting& routing);

    static QString preListenSectionCaption() { return QStringLiteral("Pre-Listen"); }
    static QString volumeAccessibleName() { return QStringLiteral("Pre-Listen Volume"); }

    QSlider* volumeSlider() const { return volume_; }

private:
    void rebuild();

    QMenu& menu_;
    OutputRouting& routing_;
    QSlider* volume_ = nullptr;
    QObject* holder_ = nullptr; // the item groups of the current build
};

} // namespace tunegrid
