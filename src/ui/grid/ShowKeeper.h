#pragma once

#include "core/AsRunLog.h"
#include "core/Model.h"
#include "core/SessionFile.h"
#include "playback/CuePlayer.h"
#include "playback/MediaChannel.h"
#include "playback/ShowListener.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace tunegrid {

// Keeps the record of the evening: the session state that a crash leaves behind (the queue, the
// open track, its place and its pause), kept in step with every change, and a line in the
// as-run log for every track heard. At the next start after a crash it brings the show back
// and writes the line of the track the crash cut. Either file may be missing (null): that
// record is then not kept.
class ShowKeeper : public QObject, public ShowListener {
    Q_OBJECT
public:
    // While a track plays, its place is kept this often (the rest is kept on each change).
    static constexpr int kPositionEveryMs = 500;

    ShowKeeper(Model& model, CuePlayer& cue, MediaChannel& channel, SessionFile* session,
               AsRunLog* asRun, std::function<QDateTime()> now = {});
    ~ShowKeeper() override;

    // Reads what the last run left, before anything of this run is kept; mends the as-run log.
    void begin();
    // After an unclean end of the last run: its cut track is logged, and its queue and track
    // are brought back, the track held paused where it was. Then this run's state is kept.
    void restore();
    // The program ends cleanly: the open track is logged as quit and the session marked ended.
    void quit();

    // The pause of the open track changed.
    void pauseChanged(bool paused);

    void trackOpened(const TrackEntry& entry, qint64 fromMs) override;
    void trackClosed(TrackStop how, bool sounded, qint64 lastMs) override;
    void queueChanged() override;
    void stopAfterChanged(bool on) override { Q_EMIT stopAfterSwitched(on); }

Q_SIGNALS:
    void stopAfterSwitched(bool on);

private:
    struct OnAir {
        TrackEntry entry;
        qint64 fromMs = 0;
        QDateTime since;
        bool waitsForResume = false; // opened held, by a restore
    };

    SessionState snapshot();
    void save();
    void logLine(const OnAir& track, const QDateTime& end, qint64 lastMs, AsRunEnd how);
    QDateTime now() const { return now_ ? now_() : QDateTime::currentDateTime(); }

    Model& model_;
    CuePlayer& cue_;
    MediaChannel& channel_;
    SessionFile* session_;
    AsRunLog* asRun_;
    std::function<QDateTime()> now_;
    std::optional<SessionState> leftOver_;
    bool keeping_ = false; // this run's state is kept from the restore on
    bool ended_ = false;
    std::optional<OnAir> onAir_;
    qint64 lastPositionMs_ = 0;
    QTimer positionTimer_;
};

} // namespace tunegrid
