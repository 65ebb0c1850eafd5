// The sound server's adapter as a module of its own (libquietcurtain-audio.so), so that the program
// loads the server's client library, and the libraries it brings (its protocol helpers, libsndfile and
// the codecs behind it), only with the first read of the audio hardware rather than at its launch. The
// program finds one entry point by name.
#include "adapters/pulse/PulseAudioHardware.h"

// server: the server to talk to, or empty for the one the environment names.
extern "C" __attribute__((visibility("default"))) qc::AudioHardware*
quietcurtain_open_audio(const char* server) {
    qc::PulseAudioOptions options;
    if (server) options.server = server;
    return new qc::PulseAudioHardware(options);
}
