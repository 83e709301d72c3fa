/*
 * Serves text commands in the MCI manner over GStreamer players, one per alias. Each call first
 * drains every device's pending messages and closes devices whose pipeline failed, then parses the
 * command and opens, closes all, or plays, stops or reports the mode of the named device. Devices
 * get ids counting up from 1 that are never reused.
 */
#include "playback/gst/GstMediaService.h"

#include "playback/BlankFreePath.h"
#include "playback/MciCommand.h"
#include "playback/gst/GstPlayer.h"
#include "playback/gst/GstRuntime.h"

#include <map>

namespace tunegrid {

namespace {

class GstMediaService final : public MediaService {
public:
    explicit GstMediaService(GstServiceOptions options)
        : available_(ensureGstInitialized()), runtime_(std::move(options)) {}

    int mciSendString(const QString& command, QString* reply, int replySize) override {
        if (reply && replySize > 0)
            reply->clear();
        // Drained before the lookup, so a command to a device whose pipeline just failed gets
        // MediaNoDevice.
        drainAll();
        MciCommand cmd;
        if (const int parsed = MciCommand::parse(command, &cmd); parsed != MediaOk)
            return parsed;
        if (cmd.verb == MciCommand::Verb::Open)
            return open(cmd);
        if (cmd.verb == MciCommand::Verb::CloseAll) {
            // Closing everything with nothing open reports MediaNoDevice, not success.
            if (devices_.empty())
                return MediaNoDevice;
            devices_.clear();
            return MediaOk;
        }
        const auto it = devices_.find(cmd.alias);
        if (it == devices_.end())
            return MediaNoDevice;
        GstPlayer& player = *it->second.player;
        switch (cmd.verb) {
        case MciCommand::Verb::Play:
            player.play();
            break;
        case MciCommand::Verb::Stop:
            player.stop();
            break;
        case MciCommand::Verb::StatusMode:
            if (reply && replySize > 0)
                *reply = GstPlayer::modeWord(player.mode()).left(replySize - 1);
            break;
        // Other verbs on a known alias change nothing and still return MediaOk.
        default:
            break;
        }
        return MediaOk;
    }

    int mciGetDeviceID(const QString& alias) override {
        drainAll();
        const auto it = devices_.find(alias.toLower());
        // 0 means no such device, as ids start at 1.
        return it == devices_.end() ? 0 : it->second.id;
    }

private:
    struct Device {
        int id = 0;
        std::unique_ptr<GstPlayer> player;
    };

    int open(const MciCommand& cmd) {
        // Order of checks: a taken alias, then a file that is not a readable regular file, are
        // reported even where GStreamer is unavailable.
        if (devices_.count(cmd.alias))
            return MediaAliasInUse;
        // Checked here too, not only by the caller's path form: a FIFO or device node would
        // hold the pipeline's source open forever.
        if (!isReadableRegularFile(cmd.localPath))
            return MediaFileNotFound;
        if (!available_)
            return MediaUnavailable;
        std::unique_ptr<GstPlayer> player = GstPlayer::open(cmd.uri, runtime_);
        if (!player)
            return MediaUnavailable;
        // Added only once the player exists, so a failed open leaves no entry.
        devices_[cmd.alias] = Device{nextId_++, std::move(player)};
        return MediaOk;
    }

    // A device whose pipeline failed (the file turned out unplayable, the output broke) is
    // closed, as an open that fails leaves no device behind.
    void drainAll() {
        for (auto it = devices_.begin(); it != devices_.end();) {
            if (it->second.player->drain())
                ++it;
            else
                it = devices_.erase(it);
        }
    }

    const bool available_;
    GstRuntime runtime_;
    std::map<QString, Device> devices_; // after runtime_: closed before its worker ends
    int nextId_ = 1;
};

} // namespace

std::unique_ptr<MediaService> createGstMediaService(GstServiceOptions options) {
    return std::make_unique<GstMediaService>(std::move(options));
}

std::unique_ptr<MediaService> createGstMediaService() {
    return createGstMediaService(GstServiceOptions{});
}

} // namespace tunegrid
