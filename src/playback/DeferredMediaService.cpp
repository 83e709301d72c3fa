#include "playback/DeferredMediaService.h"

namespace tunegrid {

void DeferredMediaService::start() {
    if (!real_)
        real_ = make_();
}

int DeferredMediaService::mciSendString(const QString& command, QString* reply, int replySize) {
    if (!real_ &&
        (command.startsWith(QLatin1String("stop ")) || command == QLatin1String("close all"))) {
        if (reply)
            reply->clear();
        return MediaNoDevice;
    }
    start();
    return real_->mciSendString(command, reply, replySize);
}

int DeferredMediaService::mciGetDeviceID(const QString& alias) {
    return real_ ? real_->mciGetDeviceID(alias) : 0;
}

} // namespace tunegrid
