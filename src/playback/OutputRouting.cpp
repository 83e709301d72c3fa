/*
 * Reconciles the saved output choices with the outputs currently listed and tells the engine what
 * to use. follow does this work: the constructor, every list change and every choice run it; it
 * calls the engine only when a resolved output differs from the last one set, then emits changed.
 * Menu items and notes read the same options, list and stored descriptions.
 */
#include "playback/OutputRouting.h"

#include "core/SettingsKeys.h"
#include "playback/Logging.h"

namespace tunegrid {

OutputRouting::OutputRouting(MediaEngine& engine, const OutputDevices& devices,
                             PlaybackOptions& options)
    : QObject(), engine_(engine), devices_(devices), options_(options) {
    // The option is a percent; the engine takes a linear gain, so 80 becomes 0.8.
    engine_.setPreListenVolume(options_.PreListenVolume / 100.0);
    connect(&devices_, &OutputDevices::changed, this, &OutputRouting::follow);
    // Run once so the engine gets the saved outputs before any change is signalled.
    follow();
}

bool OutputRouting::listed(const QString& name) const {
    for (const OutputDevice& d : devices_.devices())
        if (d.name == name)
            return true;
    return false;
}

QString OutputRouting::known(const QString& name) const {
    const QString description = descriptions_.value(name);
    return description.isEmpty() ? name : description;
}

void OutputRouting::follow() {
    // Descriptions are added, never removed, so an output that goes away keeps its caption for the
    // warning and the not-connected item.
    for (const OutputDevice& d : devices_.devices())
        descriptions_.insert(d.name, d.description);
    const bool known = devices_.known();
    const QString& saved = options_.OutputDevice;
    // Falls back only once the list is known: a known list without the saved name gives an empty
    // output, the system default.
    const bool missing = known && !saved.isEmpty() && !listed(saved);
    const QString output = missing ? QString() : saved;
    if (missing && fallenBackFrom_ != saved) {
        // Once for each time it goes: a list that changes again meanwhile says nothing new.
        qCWarning(lcPlayback,
                  "the output \"%s\" (%s) is not connected: the show sounds on the "
                  "system default until it is back",
                  qUtf8Printable(this->known(saved)), qUtf8Printable(saved));
    }
    // Cleared once the saved output is listed again, so leaving again logs a new warning.
    fallenBackFrom_ = missing ? std::optional<QString>(saved) : std::nullopt;
    if (output != outputSet_) {
        outputSet_ = output;
        engine_.setOutputDevice(output);
    }
    const QString& pre = options_.PreListenDevice;
    // An unlisted pre-listen output turns pre-listen off instead of falling back, with no warning.
    const QString preListen = known && !listed(pre) ? QString() : pre;
    if (preListen != preListenSet_) {
        preListenSet_ = preListen;
        engine_.setPreListenOutput(preListen);
    }
    Q_EMIT changed();
}

QList<OutputRouting::Item> OutputRouting::items(const QString& none, const QString& saved) const {
    QList<Item> list{{QString(), none, saved.isEmpty()}};
    bool savedListed = saved.isEmpty();
    for (const OutputDevice& d : devices_.devices()) {
        list.append({d.name, d.description.isEmpty() ? d.name : d.description, d.name == saved});
        savedListed |= d.name == saved;
    }
    // Kept in sight, so that the choice is not lost while its output is away (or before the list
    // is known at all).
    if (!savedListed)
        list.append({saved,
                     devices_.known() ? QStringLiteral("%1 (not connected)").arg(known(saved))
                                      : known(saved),
                     true});
    return list;
}

QList<OutputRouting::Item> OutputRouting::outputItems() const {
    return items(systemDefaultCaption(), options_.OutputDevice);
}

QList<OutputRouting::Item> OutputRouting::preListenItems() const {
    return items(preListenOffCaption(), options_.PreListenDevice);
}

void OutputRouting::chooseOutput(const QString& name) {
    options_.OutputDevice = name;
    follow();
    Q_EMIT choicesChanged();
}

void OutputRouting::choosePreListen(const QString& name) {
    options_.PreListenDevice = name;
    follow();
    Q_EMIT choicesChanged();
}

void OutputRouting::setPreListenVolume(int percent, bool save) {
    percent = qBound(0, percent, settingskeys::kMostPreListenVolume);
    // Dragging with save false sets unsaved_, so the final call with save true emits
    // choicesChanged even if its percent equals the one already stored.
    if (percent != options_.PreListenVolume) {
        options_.PreListenVolume = percent;
        engine_.setPreListenVolume(percent / 100.0);
        unsaved_ = true;
    }
    if (save && unsaved_) {
        unsaved_ = false;
        Q_EMIT choicesChanged();
    }
}

QString OutputRouting::note() const {
    if (!fallenBackFrom_)
        return QString();
    return QStringLiteral("\"%1\" is not connected: playing on the system default.")
        .arg(known(*fallenBackFrom_));
}

QString OutputRouting::whyPreListenOff() const {
    const QString& pre = options_.PreListenDevice;
    if (pre.isEmpty())
        return QStringLiteral(
            "Pre-listen is off: choose a pre-listen output under Options, Output Device.");
    // Before the list is known a saved pre-listen output counts as usable.
    if (devices_.known() && !listed(pre))
        return QStringLiteral("The pre-listen output \"%1\" is not connected.").arg(known(pre));
    return QString();
}

} // namespace tunegrid
