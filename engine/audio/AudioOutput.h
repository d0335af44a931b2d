#pragma once

namespace eng {

// Where the mix goes: a sound device that pulls it on its own thread, or nothing at all.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Once per frame with the real (unscaled) frame time. An output that pulls nothing moves
    // the voices on by this much; a device moves them itself as it plays.
    virtual void Update(double realSeconds) = 0;
    // True when nothing can be heard.
    virtual bool Silent() const = 0;
};

}  // namespace eng
