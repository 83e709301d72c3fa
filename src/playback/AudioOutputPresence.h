#pragma once

#include "playback/SoundServerWatch.h"

#include <string>
#include <vector>

namespace tunegrid {

// Where the signs of an audio output are looked for; the real machine's unless a test says
// otherwise.
struct AudioOutputPlaces {
    std::string devices = "/dev";
    std::string sharedMemory = "/dev/shm";
    std::string alsaConfig = "/etc/asound.conf";
};

// Whether a PulseAudio client (PipeWire's service included) may reach a server: one of its
// sockets is there, PULSE_SERVER names one over the network, or a `pulseaudio` program on PATH
// may be started by the client library itself.
bool pulseServerMayAnswer(const EnvReader& env, const std::vector<std::string>& sockets);

// Whether any audio sink could open. Trying them is what the automatic sink does, and each
// sink tried maps its client libraries for the rest of the process (about 5 MB for PulseAudio's,
// JACK's and OpenAL's together) even when it fails. Where none of them can open, because there
// is no sound server, no sound device and no configuration that could make one up, the silent
// stand-in is known without trying.
bool audioOutputMayOpen(const EnvReader& env, const std::vector<std::string>& sockets,
                        const AudioOutputPlaces& places = {});

} // namespace tunegrid
