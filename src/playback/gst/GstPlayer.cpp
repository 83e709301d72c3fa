#include "playback/gst/GstPlayer.h"

#include "playback/Logging.h"
#include "playback/gst/GstElements.h"
#include "playback/gst/GstEndHold.h"

#include <algorithm>

namespace tunegrid {

namespace {

// playbin flags: audio, software volume. Video and subtitle streams are left alone.
constexpr int kPlayFlagsAudioOnly = 0x02 | 0x10;
// A pause whose fade is not heard by then (an output that took in nothing meanwhile) pauses
// all the same.
constexpr auto kPauseFadeLimit = std::chrono::milliseconds(GstPlayer::kPauseFadeMs + 400);
// A stream that fails again and again on reopening has an output that does not work at all.
constexpr int kMostReopens = 3;

} // namespace

std::unique_ptr<GstPlayer> GstPlayer::create(GstRuntime& runtime,
                                             std::shared_ptr<GstHandOver> handOver, double gain,
                                             std::shared_ptr<GstTrackGains> trackGains,
                                             std::shared_ptr<GstTrims> trims,
                                             std::shared_ptr<GstSegues> segues) {
    GstRef<GstElement> pipeline =
        GstRef<GstElement>::sink(gst_element_factory_make("playbin", nullptr));
    if (!pipeline)
        return nullptr;
    GstRef<GstBus> bus = GstRef<GstBus>::adopt(gst_element_get_bus(pipeline.get()));
    if (!bus)
        return nullptr;
    g_object_set(pipeline.get(), "flags", kPlayFlagsAudioOnly, "volume", gain, nullptr);
    if (!fitTrackGain(pipeline.get(), std::move(trackGains)))
        qCWarning(lcPlayback, "no volume element: every file plays at its own loudness");
    auto desk = std::make_shared<GstDesk>();
    desk->setVolume(gain);
    attachDesk(pipeline.get(), desk);
    fitTrimClips(pipeline.get(), TrimSetup{trims, desk, std::move(segues), handOver});
    holdEndsForTheNextFile(pipeline.get(), handOver);
    auto inbox = attachInbox(pipeline.get(), bus.get(), std::move(handOver));
    std::unique_ptr<GstPlayer> player(new GstPlayer(runtime, std::move(pipeline), std::move(bus)));
    player->inbox_ = std::move(inbox);
    player->desk_ = std::move(desk);
    player->trims_ = std::move(trims);
    return player;
}

GstPlayer::GstPlayer(GstRuntime& runtime, GstRef<GstElement> pipeline, GstRef<GstBus> bus)
    : runtime_(runtime), tag_(runtime.newTag()), releaseTag_(runtime.newTag()),
      volumeTag_(runtime.newTag()), pipelineTag_(runtime.newTag()), pipeline_(std::move(pipeline)),
      bus_(std::move(bus)) {}

GstPlayer::~GstPlayer() {
    runtime_.cancel(tag_);
    runtime_.cancel(releaseTag_);
    runtime_.cancel(volumeTag_);
    clearInbox(*inbox_);
    if (abandoned_)
        return;
    runtime_.post(
        [&runtime = runtime_, pipeline = std::move(pipeline_)] {
            runtime.setState(pipeline.get(), GST_STATE_NULL);
        },
        GstWorker::kNoTag, pipelineTag_);
}

void GstPlayer::abandon() {
    abandoned_ = true;
    failed_ = true;
    loaded_ = false;
    mode_ = Mode::NotReady;
    runtime_.cancel(tag_);
    runtime_.cancel(releaseTag_);
    runtime_.cancel(volumeTag_);
    clearInbox(*inbox_);
    runtime_.forget(pipeline_.get());
    // Freed, it would be torn down from whichever thread lets go last, while its own state
    // change may still hold its locks.
    pipeline_.leak();
    bus_.leak();
}

void GstPlayer::post(std::function<void(GstRuntime&, GstElement*)> job, GstWorker::Tag tag) {
    if (abandoned_)
        return;
    runtime_.post([&runtime = runtime_, pipeline = pipeline_,
                   job = std::move(job)] { job(runtime, pipeline.get()); },
                  tag, pipelineTag_);
}

int GstPlayer::postMarker(GstWorker::Tag tag) {
    const int marker = ++lastMarker_;
    post(
        [marker](GstRuntime&, GstElement* p) {
            gst_element_post_message(
                p, gst_message_new_application(
                       GST_OBJECT(p),
                       gst_structure_new(kResetMarker, "marker", G_TYPE_INT, marker, nullptr)));
        },
        tag);
    return marker;
}

void GstPlayer::reset(GstState target) {
    runtime_.cancel(releaseTag_);
    const GstState from = std::exchange(errorSeen_, false) ? GST_STATE_NULL : GST_STATE_READY;
    post(
        [from, asOf = desk_->requests()](GstRuntime& r, GstElement* p) {
            r.setState(p, from);
            // The bus takes no message in NULL: the marker is posted from READY.
            if (from == GST_STATE_NULL)
                r.setState(p, GST_STATE_READY);
            forgetHandedFiles(p);
            if (const auto desk = deskOf(p))
                desk->reset(asOf);
        },
        tag_);
    awaitedMarker_ = postMarker(tag_);
    handed_.clear();
    carried_.clear();
    post(
        [uri = uri_.toUtf8(), target](GstRuntime& r, GstElement* p) {
            g_object_set(p, "uri", uri.constData(), nullptr);
            r.startPipeline(p, target);
        },
        tag_);
}

void GstPlayer::releaseOutput() {
    runtime_.cancel(releaseTag_);
    post(
        [asOf = desk_->requests()](GstRuntime& r, GstElement* p) {
            r.setState(p, GST_STATE_READY);
            forgetHandedFiles(p);
            if (const auto desk = deskOf(p))
                desk->reset(asOf);
        },
        releaseTag_);
    awaitedMarker_ = postMarker(releaseTag_);
    handed_.clear();
    carried_.clear();
}

void GstPlayer::load(const QString& uri) {
    drain();
    loaded_ = true;
    failed_ = false;
    uri_ = uri;
    tag_ = runtime_.newTag();
    endWhilePaused_ = false;
    ranOut_ = false;
    positionMs_ = 0;
    floorMs_ = 0;
    lengthMs_.reset();
    levelsFromNow();
    trim_ = trims_->find(GstTrims::keyOf(uri)).value_or(TrackTrim{});
    slipMs_ = 0;
    fadingOut_ = false;
    pauseAsked_.reset();
    reopens_ = 0;
    reopenAtMs_.reset();
    reopening_ = false;
    if (!carried_.isEmpty() && carried_ == uri) {
        carried_.clear();
        started_ = true;
        mode_ = Mode::Playing;
        return;
    }
    started_ = false;
    mode_ = Mode::NotReady;
    reset(GST_STATE_PAUSED);
}

void GstPlayer::warm(const QString& uri) {
    constexpr GstClockTime kPrerollWait = 5 * GST_SECOND;
    post(
        [uri = uri.toUtf8()](GstRuntime& r, GstElement* p) {
            // Muted, it runs for a moment as a click's track would, so that the threads and
            // the clock of a running pipeline are made once here too; nothing is heard.
            g_object_set(p, "uri", uri.constData(), "mute", TRUE, nullptr);
            // Some plugins change the registry as they load (a decoder library that brings type
            // finders of its own), and playbin then sorts its list of decoders and sinks anew at
            // its next start: several milliseconds that the first click would pay. A run that
            // changed the registry is run again, so that the list is sorted here.
            constexpr int kMostRuns = 3;
            for (int run = 0; run < kMostRuns; ++run) {
                const guint32 before = gst_registry_get_feature_list_cookie(gst_registry_get());
                r.startPipeline(p, GST_STATE_PAUSED);
                gst_element_get_state(p, nullptr, nullptr, kPrerollWait);
                r.setState(p, GST_STATE_PLAYING);
                gst_element_get_state(p, nullptr, nullptr, kPrerollWait);
                r.setState(p, GST_STATE_READY);
                if (gst_registry_get_feature_list_cookie(gst_registry_get()) == before)
                    break;
            }
            g_object_set(p, "mute", FALSE, nullptr);
        },
        releaseTag_);
    awaitedMarker_ = postMarker(releaseTag_);
}

void GstPlayer::unload() {
    drain();
    // Whatever of the device's work has not begun is taken back: while a hung sound server holds
    // the worker, the clicks in the meantime do not pile up.
    runtime_.cancel(tag_);
    loaded_ = false;
    // A paused pipeline holds the output even when the stream already went on to the next
    // file: nobody hears that one, so nobody can take it as it plays.
    const bool held = mode_ == Mode::Paused;
    // Faded out, the stream must not carry the next file on: it would start silent.
    const bool faded = fadingOut_ || !desk_->atUnity();
    mode_ = Mode::NotReady;
    endWhilePaused_ = false;
    fadingOut_ = false;
    pauseAsked_.reset();
    desk_->setPausing(false);
    if (carried_.isEmpty() || held || faded)
        releaseOutput();
}

void GstPlayer::releaseCarried() {
    if (!loaded_ && !carried_.isEmpty())
        releaseOutput();
}

bool GstPlayer::drain() {
    drainInbox(*inbox_, [this](GstMessage* message) { handleMessage(message); });
    return !failed_;
}

void GstPlayer::handleMessage(GstMessage* message) {
    const bool current = awaitedMarker_ == 0;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_APPLICATION: {
        const GstStructure* s = gst_message_get_structure(message);
        int marker = 0;
        if (s && gst_structure_has_name(s, kResetMarker) &&
            gst_structure_get_int(s, "marker", &marker) && marker == awaitedMarker_)
            awaitedMarker_ = 0;
        else if (current && s && gst_structure_has_name(s, kHanded))
            handed_ = QString::fromUtf8(gst_structure_get_string(s, "uri"));
        else if (current && s && gst_structure_has_name(s, kResumed))
            reopening_ = false;
        break;
    }
    case GST_MESSAGE_STREAM_START:
        // The handed file reached the output: the loaded track has run out.
        if (current && !handed_.isEmpty()) {
            carried_ = std::exchange(handed_, QString());
            if (mode_ == Mode::Playing)
                ended();
            // The track ran out under a fade for a stop: the desk let the next one in at full
            // level (the fade goes on with an overlap's tail).
            fadingOut_ = false;
        }
        break;
    case GST_MESSAGE_ERROR:
        if (!current)
            break;
        errorSeen_ = true;
        if (loaded_ && !failed_ && reopen(message))
            break;
        // The first error is the cause; what the other elements report after it follows
        // from it.
        if (loaded_ && !failed_) {
            failed_ = true;
            reportError(message);
        }
        if (!loaded_)
            releaseOutput();
        break;
    case GST_MESSAGE_EOS:
        if (!current)
            break;
        // Paused, the track has not ended for the listener: that waits for the resume.
        if (mode_ == Mode::Paused) {
            endWhilePaused_ = true;
            break;
        }
        // Left PLAYING, the stream would stay open and running on the sound server until the
        // next track, and the output could never suspend.
        if (mode_ == Mode::Playing || !carried_.isEmpty()) {
            if (mode_ == Mode::Playing)
                ended();
            releaseOutput();
        }
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (current && GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline_.get()) && loaded_) {
            if (mode_ == Mode::NotReady)
                mode_ = Mode::Stopped;
            if (reopenAtMs_)
                goOnFromReopen();
            // Asked now, while the stream holds this file only: near its end the next file
            // may already be in it.
            lengthMs();
        }
        break;
    default:
        break;
    }
}

void GstPlayer::reportError(GstMessage* message) const {
    GError* raw = nullptr;
    gchar* rawDetails = nullptr;
    gst_message_parse_error(message, &raw, &rawDetails);
    const GErrorPtr error(raw);
    const GOwned<gchar, g_free> details(rawDetails);
    qCWarning(lcPlayback, "%s cannot be played: %s", qUtf8Printable(uri_),
              error ? error->message : "an error without words");
    if (details)
        qCDebug(lcPlayback, "%s", details.get());
}

bool GstPlayer::reopen(GstMessage* message) {
    if (mode_ != Mode::Playing || !carried_.isEmpty() || !handed_.isEmpty() ||
        reopens_ >= kMostReopens || !GstRuntime::mayReopenElsewhere(pipeline_.get()))
        return false;
    ++reopens_;
    GError* raw = nullptr;
    gst_message_parse_error(message, &raw, nullptr);
    const GErrorPtr error(raw);
    const qint64 heard = positionMs();
    floorMs_ = heard;
    qCWarning(lcPlayback,
              "the output of %s failed (%s): it goes on at %lld ms on the output "
              "chosen now",
              qUtf8Printable(uri_), error ? error->message : "an error without words",
              static_cast<long long>(heard));
    reopenAtMs_ = heard + slipMs_ + trim_.startMs.value_or(0);
    reopening_ = true;
    // Through NULL (the error was seen): the output is opened anew, where the route says now.
    reset(GST_STATE_PAUSED);
    return true;
}

void GstPlayer::goOnFromReopen() {
    const qint64 fileMs = *std::exchange(reopenAtMs_, std::nullopt);
    const bool play = mode_ == Mode::Playing && !pauseAsked_;
    post(
        [fileMs, play](GstRuntime& r, GstElement* p) {
            // Accurate: the track goes on at the sample it was heard to, not at a key unit.
            if (fileMs > 0)
                gst_element_seek_simple(p, GST_FORMAT_TIME,
                                        GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                        gint64(fileMs) * gint64(GST_MSECOND));
            if (play)
                r.setState(p, GST_STATE_PLAYING);
            gst_element_post_message(
                p, gst_message_new_application(GST_OBJECT(p), gst_structure_new_empty(kResumed)));
        },
        tag_);
}

void GstPlayer::play() {
    if (mode_ == Mode::Playing)
        return;
    if (mode_ == Mode::Paused) {
        resume();
        return;
    }
    ranOut_ = false;
    positionMs_ = 0;
    floorMs_ = 0;
    slipMs_ = 0;
    reopens_ = 0;
    reopenAtMs_.reset();
    reopening_ = false;
    levelsFromNow();
    if (!started_ && carried_.isEmpty()) {
        started_ = true;
        post([](GstRuntime& r, GstElement* p) { r.setState(p, GST_STATE_PLAYING); }, tag_);
    } else {
        // Back to the start: READY ends the streaming threads and rewinds the source.
        started_ = true;
        reset(GST_STATE_PLAYING);
    }
    mode_ = Mode::Playing;
}

void GstPlayer::stop() {
    // Once the stream went on to the next file, that one is no longer this device's to stop,
    // unless it waits unheard in a paused pipeline, or under a fade that would silence it.
    const bool held = mode_ == Mode::Paused;
    const bool faded = fadingOut_ || !desk_->atUnity();
    if (started_ && (carried_.isEmpty() || held || faded))
        releaseOutput();
    fadingOut_ = false;
    pauseAsked_.reset();
    reopenAtMs_.reset();
    reopening_ = false;
    desk_->setPausing(false);
    if (mode_ == Mode::Playing || held) {
        mode_ = Mode::Stopped;
        ranOut_ = false;
        positionMs_ = 0;
    }
    endWhilePaused_ = false;
}

void GstPlayer::pause() {
    if (mode_ != Mode::Playing)
        return;
    positionMs_ = positionMs();
    // The pipeline pauses once the fade is heard (see tick), so that no click is cut off.
    desk_->fadeTo(0, kPauseFadeMs);
    desk_->setPausing(true);
    pauseAsked_ = std::chrono::steady_clock::now();
    mode_ = Mode::Paused;
}

void GstPlayer::holdAt(qint64 ms) {
    if (!loaded_ || started_ || (mode_ != Mode::NotReady && mode_ != Mode::Stopped))
        return;
    const bool prerolled = mode_ == Mode::Stopped;
    started_ = true;
    ranOut_ = false;
    slipMs_ = 0;
    positionMs_ = std::max<qint64>(0, ms);
    floorMs_ = positionMs_;
    // The place is reached the way a reopened track reaches it: a seek once prerolled.
    reopenAtMs_ = positionMs_ + trim_.startMs.value_or(0);
    mode_ = Mode::Paused;
    if (prerolled)
        goOnFromReopen();
}

void GstPlayer::tick() {
    if (!pauseAsked_ || mode_ != Mode::Paused)
        return;
    const auto done = desk_->fadeDoneAt();
    const auto now = runningTimeNow(pipeline_.get());
    if (!(done && now && *now >= *done) &&
        std::chrono::steady_clock::now() - *pauseAsked_ < kPauseFadeLimit)
        return;
    pauseAsked_.reset();
    post([](GstRuntime& r, GstElement* p) { r.setState(p, GST_STATE_PAUSED); }, tag_);
}

void GstPlayer::resume() {
    if (mode_ != Mode::Paused)
        return;
    levelsFromNow();
    floorMs_ = positionMs_;
    // Held at a place it has not reached yet (held on opening, or paused while being opened
    // again): it plays once there (see goOnFromReopen), and a pause's fade turns back.
    if (reopenAtMs_) {
        pauseAsked_.reset();
        desk_->setPausing(false);
        desk_->fadeTo(1, kPauseFadeMs);
        mode_ = Mode::Playing;
        reopening_ = true;
        return;
    }
    if (std::exchange(endWhilePaused_, false)) {
        pauseAsked_.reset();
        ended();
        releaseOutput();
    } else {
        // A pause still fading never reached the pipeline: the fade just turns back. What it
        // played on while fading is not counted: the time goes on from where it was held.
        if (!std::exchange(pauseAsked_, std::nullopt))
            post([](GstRuntime& r, GstElement* p) { r.setState(p, GST_STATE_PLAYING); }, tag_);
        if (const auto now = askOutput(GST_FORMAT_TIME, false))
            slipMs_ = std::max<qint64>(0, trackTime(*now) - slipMs_ - positionMs_) + slipMs_;
        desk_->setPausing(false);
        desk_->fadeTo(1, kPauseFadeMs);
        mode_ = Mode::Playing;
        // The stream went on to the next file under the pause: that one now plays on.
        if (!carried_.isEmpty())
            ended();
    }
    if (mode_ != Mode::Playing)
        tellFromInbox(*inbox_);
}

void GstPlayer::ended() {
    mode_ = Mode::Stopped;
    ranOut_ = true;
}

void GstPlayer::levelsFromNow() {
    levelsSince_ = std::chrono::steady_clock::now();
}

std::optional<qint64> GstPlayer::askOutput(GstFormat format, bool duration) const {
    const GstRef<GstElement> output = GstRuntime::outputOf(pipeline_.get());
    gint64 value = -1;
    if (!output ||
        !(duration ? gst_element_query_duration(output.get(), format, &value)
                   : gst_element_query_position(output.get(), format, &value)) ||
        value < 0)
        return std::nullopt;
    return value / gint64(GST_MSECOND);
}

qint64 GstPlayer::trackTime(qint64 fileMs) const {
    return std::max<qint64>(0, fileMs - trim_.startMs.value_or(0));
}

qint64 GstPlayer::heardTime(qint64 fileMs) const {
    return std::max<qint64>(0, trackTime(fileMs) - slipMs_);
}

qint64 GstPlayer::positionMs() {
    switch (mode_) {
    case Mode::Playing:
        // The stream being opened again knows nothing yet of where the track was; until the
        // worker has reset the pipeline, the output still tells the time of the run before
        // (another track's, just after a click).
        if (reopening_ || awaitedMarker_ != 0)
            return positionMs_;
        if (const auto now = askOutput(GST_FORMAT_TIME, false)) {
            positionMs_ = std::max(floorMs_, heardTime(*now));
            if (const auto length = lengthMs())
                positionMs_ = std::min(positionMs_, *length);
        }
        return positionMs_;
    case Mode::Paused:
        return positionMs_;
    case Mode::Stopped:
        return ranOut_ ? lengthMs().value_or(positionMs_) : 0;
    case Mode::NotReady:
        break;
    }
    return 0;
}

std::optional<qint64> GstPlayer::fileLengthMs() {
    // Asked again each time: of a file without an index (many an MP3) the framework knows only
    // an estimate, which gets better as it reads on. Once the next file is in the stream, the
    // output may speak of that one, and the last answer stands.
    if (loaded_ && handed_.isEmpty() && carried_.isEmpty() && !ranOut_ && awaitedMarker_ == 0)
        if (const auto length = askOutput(GST_FORMAT_TIME, true); length && *length > 0)
            lengthMs_ = length;
    return lengthMs_;
}

std::optional<qint64> GstPlayer::lengthMs() {
    const auto file = fileLengthMs();
    if (!file)
        return std::nullopt;
    return trackTime(std::min(*file, trim_.endMs.value_or(*file)));
}

void GstPlayer::setVolume(double gain) {
    desk_->setVolume(gain);
    runtime_.cancel(volumeTag_);
    post([gain](GstRuntime&, GstElement* p) { g_object_set(p, "volume", gain, nullptr); },
         volumeTag_);
}

std::optional<StereoLevel> GstPlayer::levels() const {
    if (mode_ != Mode::Playing)
        return std::nullopt;
    return levelsSince(*inbox_, levelsSince_);
}

void GstPlayer::fadeOut(int ms) {
    if (mode_ != Mode::Playing)
        return;
    desk_->fadeTo(0, ms);
    fadingOut_ = true;
}

bool GstPlayer::fadeHeard() {
    if (mode_ != Mode::Playing || !fadingOut_)
        return true;
    const auto done = desk_->fadeDoneAt();
    const auto now = runningTimeNow(pipeline_.get());
    return done && now && *now >= *done;
}

void abandonStuckPlayers(GstRuntime& runtime, std::shared_ptr<GstHandOver> handOver,
                         QObject* context, std::function<void(GstWorker::Tag)> abandon) {
    runtime.setOnStuck([handOver = std::move(handOver), context, abandon = std::move(abandon),
                        onAbandoned = runtime.options().onJobAbandoned](GstWorker::Tag pipeline) {
        qCWarning(lcPlayback, "the media framework did not return from a state change; "
                              "that player is given up and a fresh one takes its place");
        if (onAbandoned)
            onAbandoned();
        std::lock_guard lock(handOver->mutex);
        if (handOver->notify)
            QMetaObject::invokeMethod(
                context, [abandon, pipeline] { abandon(pipeline); }, Qt::QueuedConnection);
    });
}

} // namespace tunegrid
