#pragma once

#include "playback/MediaService.h"
#include "playback/gst/GstHandles.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tunegrid {

// Application messages a player posts on its own bus: the marker of a reset, and the word that
// the next file was handed to the stream (field "uri").
inline constexpr const char* kResetMarker = "tunegrid-reset";
inline constexpr const char* kHanded = "tunegrid-handed";

// What the players of one service share with the streaming threads: the file to go on to when a
// track runs out, and the way to tell the GUI thread that something ended.
struct GstHandOver {
    std::mutex mutex;
    QString next;                  // file:// URI, empty when nothing follows
    std::condition_variable named; // woken when `next` is set and at each change of state
    std::function<void()> notify;  // any thread; empty once the service is gone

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
