#pragma once

#include "core/Model.h"
#include "playback/MediaEngine.h"
#include "playback/OutputDevices.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace tunegrid {

// Where the show and pre-listen sound: the operator's saved choices (in the playback options)
// against the outputs the sound server offers now, made into the engine's calls, the menu's
// items and what the window says while the show cannot sound where it was told to.
//
// A saved output the server does not list falls back to the system default until it is listed
// again; a saved pre-listen output that is not listed turns pre-listen off meanwhile. Until the
// list is known (no sound server, or its watch not started yet) the saved names are passed on as
// they are. The engine is called only when what it should use changes.
class OutputRouting : public QObject {
    Q_OBJECT
public:
    // One item of the menu: `name` is what choosing it saves (empty: the system default, or
    // pre-listen off).
    struct Item {
        QString name;
        QString caption;
        bool checked = false;
        friend bool operator==(const Item&, const Item&) = default;
    };

    // Passes the saved choices and the pre-listen volume to `engine` at once.
    OutputRouting(MediaEngine& engine, const OutputDevices& devices, PlaybackOptions& options);

    static QString systemDefaultCaption() { return QStringLiteral("System Default"); }
    static QString preListenOffCaption() { return QStringLiteral("Pre-Listen Off"); }

    // "System Default" and every output listed, then a saved one not listed.
    QList<Item> outputItems() const;
    // "Pre-Listen Off" and every output listed, then a saved one not listed.
    QList<Item> preListenItems() const;

    // The operator's choices; each is saved at once (see choicesChanged).
    void chooseOutput(const QString& name);
    void choosePreListen(const QString& name);
    // 0 to 100 percent; out of range is brought within it. Heard at once; saved unless `save` is
    // false (a slider still being dragged).
    void setPreListenVolume(int percent, bool save = true);
    int preListenVolume() const { return options_.PreListenVolume; }

    // What the window shows while the show sounds on the system default in place of the saved
    // output; empty otherwise.
    QString note() const;
    // Whether a track can be pre-listened now, and when not, a short sentence that says why.
    bool preListenOn() const { return whyPreListenOff().isEmpty(); }
    QString whyPreListenOff() const;

Q_SIGNALS:
    // The items, the note or pre-listen's state may read differently now.
    void changed();
    // A choice was made: the playback options hold it, to be saved.
    void choicesChanged();

private:
    void follow();
    bool listed(const QString& name) const;
    // The name an output is known by: its description, as last listed; else its stable name.
    QString known(const QString& name) const;
    QList<Item> items(const QString& none, const QString& saved) const;

    MediaEngine& engine_;
    const OutputDevices& devices_;
    PlaybackOptions& options_;
    // What the engine was last told: the system default and no pre-listen before the first call.
    QString outputSet_;
    QString preListenSet_;
    // The saved output that is missing now, while the fallback lasts.
    std::optional<QString> fallenBackFrom_;
    QHash<QString, QString> descriptions_;
    bool unsaved_ = false; // a volume heard but not saved yet
};

} // namespace tunegrid
