#include "ui/main/OutputDeviceMenu.h"

#include "playback/OutputRouting.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QWidgetAction>

namespace tunegrid {

namespace {

// A description may hold an ampersand, which a menu would take for an access key.
QString menuText(const QString& caption) {
    QString text = caption;
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

void addItems(QMenu& menu, QObject* holder, const QList<OutputRouting::Item>& items,
              const std::function<void(const QString&)>& choose) {
    auto* group = new QActionGroup(holder);
    for (const OutputRouting::Item& item : items) {
        QAction* action = menu.addAction(menuText(item.caption));
        action->setCheckable(true);
        action->setChecked(item.checked);
        action->setData(item.name);
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, &menu,
                         [choose, name = item.name] { choose(name); });
    }
}

} // namespace

OutputDeviceMenu::OutputDeviceMenu(QMenu& menu, OutputRouting& routing)
    : menu_(menu), routing_(routing) {
    connect(&routing_, &OutputRouting::changed, this, &OutputDeviceMenu::rebuild);
    rebuild();
}

void OutputDeviceMenu::rebuild() {
    // Taken out now and deleted later: the rebuild may run inside a click on one of them. The
    // slider goes with them; a drag that is under way ends with the rebuild.
    for (QAction* old : menu_.actions()) {
        menu_.removeAction(old);
        old->deleteLater();
    }
    if (holder_)
        holder_->deleteLater();
    holder_ = new QObject(this);
    addItems(menu_, holder_, routing_.outputItems(),
             [this](const QString& name) { routing_.chooseOutput(name); });
    menu_.addSection(preListenSectionCaption());
    addItems(menu_, holder_, routing_.preListenItems(),
             [this](const QString& name) { routing_.choosePreListen(name); });

    auto* row = new QWidget(&menu_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 2, 8, 2);
    auto* label = new QLabel(QStringLiteral("Volume"), row);
    volume_ = new QSlider(Qt::Horizontal, row);
    volume_->setObjectName(QStringLiteral("sldPreListenVolume"));
    volume_->setAccessibleName(volumeAccessibleName());
    volume_->setRange(0, 100);
    volume_->setValue(routing_.preListenVolume());
    label->setBuddy(volume_);
    layout->addWidget(label);
    layout->addWidget(volume_, 1);
    // Heard while it is dragged, saved once it is let go.
    connect(volume_, &QSlider::valueChanged, this, [this](int percent) {
        routing_.setPreListenVolume(percent, !volume_->isSliderDown());
    });
    connect(volume_, &QSlider::sliderReleased, this,
            [this] { routing_.setPreListenVolume(volume_->value()); });
    auto* action = new QWidgetAction(&menu_);
    // Never drawn: the row stands in its place. A screen reader reads the item by it.
    action->setText(volumeAccessibleName());
    action->setDefaultWidget(row);
    menu_.addAction(action);
}

} // namespace tunegrid
