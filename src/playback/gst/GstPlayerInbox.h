#pragma once

#include "playback/MediaEngine.h"
#include "playback/gst/GstHandles.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tunegrid {

// Application messages a player posts on its own bus: the marker of a reset, the word that
// the next file was handed to the stream (field "uri"), and the word that a track reopened
// after its output failed goes on from where it was.
inline constexpr const char* kResetMarker = "tunegrid-reset";
inline constexpr const char* kHanded = "tunegrid-handed";
inline constexpr const char* kResumed = "tunegrid-resumed";

// One file a stream went on to by itself. Until it starts into the output, the queue may change
// its mind: the file is then dropped where it leaves the queue in front of the output, so that
// none of it is heard. Once it started, part of it has been heard whatever happens next.
struct GstHandedFile {
    enum State { Coming, Started, Dropped };
    explicit GstHandedFile(QString u) : uri(std::move(u)) {}
    const QString uri;
    std::atomic<int> state{Coming};   // moves once, to Started or to Dropped
    std::atomic<bool> claimed{false}; // by the decoded stream it became
    QByteArray streamId;              // of that stream; under its pipeline's gate's mutex

    // Whichever comes first wins: the start into the output, or the drop.
    bool start() { return settle(Started); }
    bool drop() { return settle(Dropped); }
    bool dropped() const { return state == Dropped; }

private:
    bool settle(State to) {
        int from = Coming;
        return state.compare_exchange_strong(from, to) || from == to;
    }
};

// What the players of one service share with the streaming threads: the file to go on to when a
// track runs out, and the way to tell the GUI thread that something ended.
struct GstHandOver {
    std::mutex mutex;
    QString next;                  // file:// URI, empty when nothing follows
    std::condition_variable named; // woken when `next` is set and at each change of state
    std::function<void()> notify;  // any thread; empty once the service is gone
    // The file a stream went on to that no device has opened yet: nothing more is handed over
    // until one does, or a short file would go on into itself (or the same click be heard twice).
    std::shared_ptr<GstHandedFile> taken;
    // The last one the queue no longer wanted, for its stream to find if it appears only now.
    std::shared_ptr<GstHandedFile> unwanted;

    // Under `mutex`: whether a file would be handed to a stream that runs out now. Never a file
    // the queue dropped after a stream went on to it: that one may still be passing, silent, and
    // a second stream of the same file right behind it could not be told from it (each stream
    // of a file bears the same name), so its device would take the silent one for the track.
    // It opens afresh when its turn comes.
    bool canHand() const {
        return !next.isEmpty() && !taken &&
               !(unwanted && unwanted->uri == next && unwanted->dropped());
    }
    // Under `mutex`, on the thread of the service: the queue's head is now `uri`. Returns the
    // file a stream went on to that the queue no longer wants, if any: dropped unheard, unless
    // it had already started.
    std::shared_ptr<GstHandedFile> name(const QString& uri);
    // Under `mutex`, on the thread of the service: a device opens `uri`.
    void opened(const QString& uri);
    // Under `mutex`: whether the last file a stream went on to as `uri` was dropped unheard, and
    // none has been handed over as `uri` since.
    bool droppedUnheard(const QString& uri) const {
        return unwanted && unwanted->uri == uri && unwanted->dropped() &&
               !(taken && taken->uri == uri);
    }
    // Under `mutex`: the file handed over that the stream of `uri`'s decoding carries, if any.
    std::shared_ptr<GstHandedFile> claim(const QString& uri);

    // Any thread.
    void tell();
};

// The messages of one player's bus that matter, taken off the bus as they are posted; the GUI
// thread is told only once the message is here, so the word never arrives ahead of what it is
// about. The latest levels of the output are kept apart: only the latest counts, and nobody
// needs waking for them. Defined where it is used on the streaming threads only.
struct GstPlayerInbox;

// Takes the bus of `pipeline` (a playbin) over, and hands the next file to its stream as the
// loaded one runs out.
std::shared_ptr<GstPlayerInbox> attachInbox(GstElement* pipeline, GstBus* bus,
                                            std::shared_ptr<GstHandOver> handOver);
// Hands each message taken in since the last call to `handle`, oldest first.
void drainInbox(GstPlayerInbox& inbox, const std::function<void(GstMessage*)>& handle);
// Drops what was taken in: its messages hold references to the elements that posted them.
void clearInbox(GstPlayerInbox& inbox);
// Tells the GUI thread to look again, as after an end.
void tellFromInbox(GstPlayerInbox& inbox);
// The latest levels when measured after `since`, and lately enough to be of a stream that
// still flows.
std::optional<StereoLevel> levelsSince(GstPlayerInbox& inbox,
                                       std::chrono::steady_clock::time_point since);

} // namespace tunegrid
