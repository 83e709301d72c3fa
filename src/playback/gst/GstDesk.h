#pragma once

#include "playback/gst/GstHandles.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tunegrid {

// The end of one track, decoded ahead, to be mixed under the start of the next.
struct GstTail {
    std::vector<float> samples; // interleaved, in the output's steady format
    double gain = 1;            // the file's loudness gain, linear; the knob's comes on top
};

// The last stage before a player's output, on the steady format the output is always given
// (interleaved 32-bit float, two channels, kRate): where a stop or a pause fades, and where the
// end of one track overlaps the start of the next. Doing both here, in the one stream, keeps
// the sound server seeing one stream whatever happens, and lets a fade act on the overlap too.
//
// The streaming thread of the output runs `process` for every buffer; the player's thread asks
// for fades and arms overlaps; the decoding threads commit overlaps. One mutex, held only for
// the work on one buffer.
class GstDesk {
public:
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;
    // A fade falls in even steps of level down to this, then to silence at its end: a level
    // meter sees it fall steadily all the way, and no part of it is cut at a loud level.
    static constexpr double kFadeFloorDb = -60;

    // From the next buffer on, the level moves to `target` (0 to 1) over `ms` (at once for 0).
    void fadeTo(double target, int ms);
    // The running time at which the fade asked last has reached its target, once the output
    // has taken in its last sample; nothing before then, or when no fade was asked.
    std::optional<GstClockTime> fadeDoneAt() const;
    // Whether the level, after any fade in progress, is full.
    bool atUnity() const;
    // Counts the fades and pauses asked for: a reset made on another thread knows whether any
    // came after it was asked for.
    std::uint64_t requests() const { return requests_; }
    // No overlap, and (unless fades or pauses were asked for since `requests` read `asOf`) back
    // to full level with no fade: the output was flushed or taken down.
    void reset(std::uint64_t asOf);
    // A pause is fading out: the stream is to be taken as paused already (it must not go on to
    // the next file meanwhile). Any thread.
    void setPausing(bool pausing) {
        ++requests_;
        pausing_ = pausing;
    }
    bool pausing() const { return pausing_; }
    // The knob's volume, which the tail of an overlap is given (the main stream has it already).
    void setVolume(double gain);

    // A decoding thread has ended its file's stream early so that its last `ms` overlap the
    // start of whatever follows it in the stream, which fades in over that long under the
    // file's tail. Returns the overlap's number, which its tail is supplied under.
    std::uint64_t commitOverlap(int ms);
    // The tail of that overlap (empty when it could not be read: the next stream then just
    // plays). A tail of an overlap flushed meanwhile is dropped.
    void supplyTail(std::uint64_t overlap, GstTail tail);

    // The output's streaming thread.
    void streamStarts();
    void segment(const GstSegment& segment);
    void flushed();
    // Mixes and fades `frames` frames in place; `pts` is the buffer's time in its segment.
    void process(float* samples, std::size_t frames, GstClockTime pts);
    // The stream ends with nothing after it: what is left of a committed tail, at full level,
    // to be heard before the end. Empty when there is none.
    std::vector<float> takeTailLeft();
    // Where the last buffer processed ended, in its segment's time.
    GstClockTime lastEnd() const;

private:
    enum class Overlap { None, Committed, Mixing };

    void startFade(GstClockTime pts);
    void applyFade(float* samples, std::size_t frames);
    void mix(float* samples, std::size_t frames);

    mutable std::mutex mutex_;
    std::atomic<bool> pausing_{false};
    std::atomic<std::uint64_t> requests_{0};
    GstSegment segment_{};
    GstClockTime lastEnd_ = GST_CLOCK_TIME_NONE;
    double volume_ = 1;

    // Fade: the level now, and the ramp it is on.
    double gain_ = 1;
    bool fadeAsked_ = false; // taken by the next buffer
    double fadeTarget_ = 1;
    std::size_t fadeFrames_ = 0;
    std::size_t fadeLeft_ = 0;
    double fadeStep_ = 1; // the factor from one frame to the next
    std::optional<GstClockTime> fadeDoneAt_;

    Overlap overlap_ = Overlap::None;
    std::uint64_t overlapNumber_ = 0;
    std::size_t overlapFrames_ = 0;
    bool tailSupplied_ = false;
    GstTail tail_;
    std::size_t tailFrame_ = 0; // frames of the next stream mixed so far
    // A stop's fade that was under way when the overlap began: it goes on with the tail only.
    struct Ramp {
        double gain;
        double step;
        std::size_t left;
        double next() {
            if (left == 0)
                return 0;
            gain *= step;
            return --left == 0 ? 0 : gain;
        }
    };
    std::optional<Ramp> tailFade_;
};

// Processes every buffer that leaves `pad` (in the steady format) through `desk`.
void fitDesk(GstPad* pad, std::shared_ptr<GstDesk> desk);

// The desk a player's pipeline carries, for the parts of it that are made later (the output).
void attachDesk(GstElement* pipeline, std::shared_ptr<GstDesk> desk);
std::shared_ptr<GstDesk> deskOf(GstElement* pipeline);

} // namespace tunegrid
