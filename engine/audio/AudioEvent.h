#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

enum class AudioEventKind { Play, Pause, Resume, Stop };

// "play", "pause", "resume", "stop".
std::string_view ToString(AudioEventKind kind);

// Something a caller did to a voice that changed what it plays.
struct AudioEvent {
    AudioEventKind kind = AudioEventKind::Play;
    std::string clipName;
    uint32_t voice = 0;  // the voice's slot number; stable for the voice's life
    double time = 0;     // seconds on the output's clock when it happened
};

// Told about every event, on the thread that called the voice (the main thread).
class AudioEventListener {
public:
    virtual ~AudioEventListener() = default;
    virtual void OnAudioEvent(AudioEvent event) = 0;
};

}  // namespace eng
