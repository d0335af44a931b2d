/*
 * Builds a complete WAV file in memory, a 44-byte header followed by interleaved 16-bit samples,
 * and writes it out in one go. Samples come from the clip's 16-bit data when it has some,
 * otherwise from its float samples, converted one by one.
 */
#include "engine/audio/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "engine/core/FileCheck.h"

namespace eng {

namespace {

// Appends the lowest byte first, as WAV requires: 0x0102 in two bytes becomes 02 01.
void Put(std::vector<char>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void Put(std::vector<char>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

}  // namespace

std::string WriteWav(const AudioClip& clip, const std::filesystem::path& file) {
    const uint32_t channels = static_cast<uint32_t>(clip.Channels());
    const uint32_t dataBytes = static_cast<uint32_t>(clip.FrameCount() * channels * 2);
    std::vector<char> out;
    out.reserve(44 + dataBytes);
    Put(out, "RIFF");
    // Counts what follows this field: 100 stereo frames are 400 data bytes, so 436 is written.
    Put(out, 36 + dataBytes, 4);
    Put(out, "WAVE");
    Put(out, "fmt ");
    Put(out, 16, 4);
    Put(out, 1, 2);  // integer PCM
    Put(out, channels, 2);
    Put(out, AudioClip::SAMPLE_RATE, 4);
    Put(out, AudioClip::SAMPLE_RATE * channels * 2, 4);
    Put(out, channels * 2, 2);
    Put(out, 16, 2);
    Put(out, "data");
    Put(out, dataBytes, 4);
    const int16_t* pcm16 = clip.Pcm16();
    for (size_t i = 0; i < clip.FrameCount() * channels; ++i) {
        const int16_t v = pcm16 ? pcm16[i] : AudioClip::ToPcm16(clip.Samples()[i]);
        Put(out, static_cast<uint32_t>(v) & 0xFFFF, 2);
    }
    // Must come before the stream is opened, because opening it empties an existing file.
    if (std::string refused = NotAFile(file, FileUse::Output); !refused.empty())
        return file.string() + ": cannot be written (" + refused + ")";
    std::ofstream f(file, std::ios::binary);
    if (!f) return file.string() + ": cannot be written";
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    return f ? "" : file.string() + ": write failed";
}

}  // namespace eng
