#include "engine/audio/Synthesizer.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <numbers>

#include "engine/core/Threads.h"

namespace eng {

namespace {

constexpr double RATE = AudioClip::SAMPLE_RATE;
constexpr double INV_RATE = 1.0 / RATE;
constexpr double TWO_PI = 2 * std::numbers::pi;
// Non-looping clips end with a short fade so a sound cut by the clip's length does not click.
constexpr double END_FADE_SECONDS = 0.005;
// Clips with more sounding time than this, summed over their notes, render their layers on
// threads of their own (the music track would otherwise dominate the game's start-up).
constexpr double PARALLEL_NOTE_SECONDS = 4;
// How many share a long clip's layers, this thread included. Each holds a whole clip of floats,
// so a recipe of many layers costs these few buffers, not one per layer. Fixed, not the
// machine's core count: the share of the layers decides how the sum rounds.
constexpr size_t LAYER_RENDERERS = 3;

class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed == 0 ? 0x2545F491u : seed) {}
    float Next() {  // -1..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }

private:
    uint32_t state;
};

// sin(2π·phase) for any phase, to within 1e-7: a polynomial on a quarter cycle, cheaper than
// std::sin in the per-sample loops.
double SinCycle(double phase) {
    double x = phase - std::floor(phase + 0.5);  // -0.5 .. 0.5
    if (x > 0.25)
        x = 0.5 - x;
    else if (x < -0.25)
        x = -0.5 - x;
    double y = TWO_PI * x;  // -π/2 .. π/2
    double y2 = y * y;
    return y * (1 + y2 * (-1.0 / 6 + y2 * (1.0 / 120 + y2 * (-1.0 / 5040 +
                                                             y2 * (1.0 / 362880 + y2 * (-1.0 / 39916800))))));
}

// Correction that removes most aliasing from the jumps of square and saw waves.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

double Oscillator(Wave wave, double phase, double dt, double duty, Noise& noise) {
    switch (wave) {
        case Wave::Sine:
            return SinCycle(phase);
        case Wave::Saw:
            return 2 * phase - 1 - PolyBlep(phase, dt);
        case Wave::Square: {
            double v = phase < duty ? 1 : -1;
            v += PolyBlep(phase, dt);
            double fall = phase + 1 - duty;
            v -= PolyBlep(fall >= 1 ? fall - 1 : fall, dt);
            return v - (2 * duty - 1);  // an uneven duty cycle would otherwise carry a DC offset
        }
        case Wave::Triangle: {
            double p = phase + 0.25;
            if (p >= 1) p -= 1;
            return 1 - 4 * std::fabs(p - 0.5);
        }
        case Wave::Noise:
            return noise.Next();
    }
    return 0;
}

// Two-pole state-variable filter (trapezoidal form): stable under fast cutoff changes.
class StateVariableFilter {
public:
    void SetCutoff(double hz, double q) {
        hz = std::clamp(hz, 10.0, 0.45 * RATE);
        double g = std::tan(std::numbers::pi * hz / RATE);
        k = 1 / q;
        a1 = 1 / (1 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    double Process(FilterType type, double v0) {
        double v3 = v0 - ic2;
        double v1 = a1 * ic1 + a2 * v3;
        double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        switch (type) {
            case FilterType::LowPass:
                return v2;
            case FilterType::BandPass:
                return v1;
            case FilterType::HighPass:
                return v0 - k * v1 - v2;
            case FilterType::None:
                break;
        }
        return v0;
    }

private:
    double k = 1, a1 = 0, a2 = 0, a3 = 0, ic1 = 0, ic2 = 0;
};

double Fall(double p, bool curved) {  // 1 at p = 0 down to 0 at p = 1
    double x = 1 - p;
    return curved ? x * x * x : x;
}

// An envelope ready for per-sample use: divisions turned into multiplications.
struct EnvelopeShape {
    explicit EnvelopeShape(const Envelope& e)
        : env(e),
          invAttack(e.attack > 0 ? 1 / e.attack : 0),
          invDecay(e.decay > 0 ? 1 / e.decay : 0),
          invRelease(e.release > 0 ? 1 / e.release : 0) {}

    // Level while the note is held, t seconds after note-on.
    double Held(double t) const {
        if (t < env.attack) return t * invAttack;
        t -= env.attack;
        if (t < env.decay) return env.sustain + (1 - env.sustain) * Fall(t * invDecay, env.curved);
        return env.sustain;
    }
    double Level(double t, double gate, double releaseFrom) const {
        if (t < gate) return Held(t);
        if (env.release <= 0) return 0;
        double p = (t - gate) * invRelease;
        return p >= 1 ? 0 : releaseFrom * Fall(p, env.curved);
    }

    const Envelope& env;
    double invAttack, invDecay, invRelease;
};

// The frames a note sounds in: `count` of them from `first`. A looping clip's note that sounds
// past the end wraps round onto the start; any other note is cut at the end.
struct NoteFrames {
    size_t first, count;
};

NoteFrames FramesOf(const NoteEvent& note, const Envelope& env, bool loop, size_t outFrames) {
    size_t first = static_cast<size_t>(std::llround(note.start * RATE));
    size_t count = static_cast<size_t>(std::ceil((note.gate + env.release) * RATE));
    if (loop)
        first %= outFrames;
    else
        count = std::min(count, outFrames > first ? outFrames - first : 0);
    return {first, count};
}

// The note's loudness on each channel: its layer's volume and its velocity, panned with equal power.
struct NoteGains {
    double left, right, gain;
};

NoteGains GainsOf(const LayerRecipe& layer, const NoteEvent& note, int channels) {
    double pan = std::clamp(static_cast<double>(layer.pan + note.pan), -1.0, 1.0);
    double angle = (pan + 1) * std::numbers::pi / 4;
    double gainLeft = channels == 2 ? std::cos(angle) * std::numbers::sqrt2 : 1;
    double gainRight = std::sin(angle) * std::numbers::sqrt2;
    return {gainLeft, gainRight, layer.volume * note.velocity};
}

// Adds the note into `out`, a whole clip of outFrames frames.
void RenderNote(const LayerRecipe& layer, const NoteEvent& note, int channels, bool loop, Noise& noise,
                std::vector<float>& out, size_t outFrames) {
    const Envelope& env = layer.envelope;
    const EnvelopeShape shape(env);
    const auto [first, count] = FramesOf(note, env, loop, outFrames);
    double releaseFrom = shape.Held(note.gate);
    double glideSeconds = layer.glideTime > 0 ? layer.glideTime : note.gate;
    double vibratoRatio = std::exp2(layer.vibrato.depth / 12.0) - 1;
    const FilterRecipe& filter = layer.filter;
    bool sweepFilter = filter.type != FilterType::None && filter.cutoffTo > 0;
    StateVariableFilter svf;
    if (filter.type != FilterType::None) svf.SetCutoff(filter.cutoff, filter.q);

    const auto [gainLeft, gainRight, gain] = GainsOf(layer, note, channels);

    // The glide multiplies the frequency by the same ratio every sample until it arrives.
    const size_t glideSamples = static_cast<size_t>(glideSeconds * RATE);
    const double glideRatio =
        layer.glide != 1 && glideSamples > 0 ? std::pow(layer.glide, 1.0 / glideSamples) : 1;
    double glideFactor = 1;
    // Sweeping filters move their cutoff in small steps; recomputing it every sample buys nothing.
    constexpr size_t SWEEP_EVERY = 8;

    double phase = 0;
    size_t frame = first;
    for (size_t n = 0; n < count; ++n, ++frame) {
        if (frame == outFrames) frame = 0;
        double t = static_cast<double>(n) * INV_RATE;
        double frequency = note.frequency * glideFactor;
        if (n < glideSamples) glideFactor *= glideRatio;
        // Vibrato swings the frequency evenly around its centre, so the phase over whole
        // wobble cycles is unchanged (which keeps looping clips in tune with themselves).
        if (layer.vibrato.rate > 0) frequency *= 1 + vibratoRatio * SinCycle(layer.vibrato.rate * t);
        double dt = std::min(frequency * INV_RATE, 0.5);
        double v = Oscillator(layer.wave, phase, dt, layer.duty, noise);
        phase += dt;
        if (phase >= 1) phase -= 1;  // dt is at most half a cycle
        if (filter.type != FilterType::None) {
            if (sweepFilter && n % SWEEP_EVERY == 0) {
                double p = std::min(t / note.gate, 1.0);
                svf.SetCutoff(filter.cutoff * std::pow(filter.cutoffTo / filter.cutoff, p), filter.q);
            }
            v = svf.Process(filter.type, v);
        }
        double level = shape.Level(t, note.gate, releaseFrom) * gain;
        if (layer.tremolo.rate > 0)
            level *= 1 - layer.tremolo.depth * (0.5 + 0.5 * SinCycle(layer.tremolo.rate * t));
        v *= level;
        if (channels == 2) {
            out[frame * 2] += static_cast<float>(v * gainLeft);
            out[frame * 2 + 1] += static_cast<float>(v * gainRight);
        } else {
            out[frame] += static_cast<float>(v);
        }
    }
}

// The whole clip through a two-pole high-pass, each channel on its own. A loop is run through
// twice and kept from the second time round, when the filter goes on from the loop's end into
// its start as it will when played, so the loop point stays without a seam.
void HighPass(std::vector<float>& pcm, int channels, float cutoff, bool loop) {
    const size_t frames = pcm.size() / static_cast<size_t>(channels);
    for (int c = 0; c < channels; ++c) {
        StateVariableFilter filter;
        filter.SetCutoff(cutoff, std::numbers::sqrt2 / 2);
        if (loop)
            for (size_t n = 0; n < frames; ++n)
                filter.Process(FilterType::HighPass,
                               pcm[n * static_cast<size_t>(channels) + static_cast<size_t>(c)]);
        for (size_t n = 0; n < frames; ++n) {
            float& s = pcm[n * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            s = static_cast<float>(filter.Process(FilterType::HighPass, s));
        }
    }
}

// Every note of the layer summed into `out`, a whole clip of `frames` frames.
void RenderLayer(const ClipRecipe& recipe, const LayerRecipe& layer, size_t frames, std::vector<float>& out) {
    const int channels = recipe.channels == 2 ? 2 : 1;
    Noise noise(layer.seed);
    for (const NoteEvent& note : layer.notes)
        RenderNote(layer, note, channels, recipe.loop, noise, out, frames);
}

// How long each layer sounds, all its notes' gates and releases together.
std::vector<double> SoundingSeconds(const ClipRecipe& recipe) {
    std::vector<double> layerSeconds;
    for (const LayerRecipe& layer : recipe.layers) {
        layerSeconds.push_back(0);
        for (const NoteEvent& note : layer.notes) layerSeconds.back() += note.gate + layer.envelope.release;
    }
    return layerSeconds;
}

// The layers each renderer sums. The longest-sounding layer goes to the least busy renderer, so
// that none waits on a renderer stacked with the long ones.
std::vector<std::vector<size_t>> ShareLayers(const std::vector<double>& layerSeconds, size_t renderers) {
    std::vector<std::vector<size_t>> shares(renderers);
    std::vector<double> busy(renderers, 0);
    std::vector<size_t> order(layerSeconds.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return layerSeconds[a] > layerSeconds[b]; });
    for (size_t layer : order) {
        const size_t to = static_cast<size_t>(std::min_element(busy.begin(), busy.end()) - busy.begin());
        shares[to].push_back(layer);
        busy[to] += layerSeconds[layer];
    }
    return shares;
}

// Layers are independent: each renderer sums its share into a buffer of its own, and the first
// renderer's share goes straight into `pcm`, to which the others are added in order.
void RenderShares(const ClipRecipe& recipe, const std::vector<std::vector<size_t>>& shares, size_t frames,
                  std::vector<float>& pcm) {
    const size_t renderers = shares.size();
    std::vector<std::vector<float>> parts(renderers);
    std::vector<std::future<void>> done;
    for (size_t r = 1; r < renderers; ++r) {
        // Where no thread can be started (the web) each share renders when it is summed.
        done.push_back(std::async(BackgroundLaunch(), [&, r] {
            parts[r].assign(pcm.size(), 0.0f);
            for (size_t layer : shares[r]) RenderLayer(recipe, recipe.layers[layer], frames, parts[r]);
        }));
    }
    for (size_t layer : shares[0]) RenderLayer(recipe, recipe.layers[layer], frames, pcm);
    for (size_t r = 1; r < renderers; ++r) {
        done[r - 1].get();
        for (size_t k = 0; k < pcm.size(); ++k) pcm[k] += parts[r][k];
        parts[r] = {};
    }
}

// A clip that does not loop fades out over its last moment, so that it never ends on a click.
void FadeOutEnd(std::vector<float>& pcm, int channels, size_t frames) {
    size_t fade = std::min(frames, static_cast<size_t>(END_FADE_SECONDS * RATE));
    for (size_t n = 0; n < fade; ++n) {
        float g = static_cast<float>(n) / static_cast<float>(fade);
        for (int c = 0; c < channels; ++c) pcm[(frames - 1 - n) * channels + c] *= g;
    }
}

// Scaled so that the loudest sample stands at `peak`.
void ScaleToPeak(std::vector<float>& pcm, float peak) {
    float loudest = 0;
    for (float s : pcm) loudest = std::max(loudest, std::fabs(s));
    if (loudest > 0) {
        float scale = std::clamp(peak, 0.0f, 1.0f) / loudest;
        for (float& s : pcm) s = std::clamp(s * scale, -1.0f, 1.0f);
    }
}

}  // namespace

size_t ClipFrames(const ClipRecipe& recipe) {
    return std::max<size_t>(1, static_cast<size_t>(std::llround(recipe.length * RATE)));
}

std::shared_ptr<AudioClip> SynthesizeClipInBackground(ClipRecipe recipe) {
    std::string name = recipe.name;
    int channels = recipe.channels;
    size_t frames = ClipFrames(recipe);
    return AudioClip::MakeInBackground(std::move(name), channels, frames,
                                       [recipe = std::move(recipe)] { return SynthesizeSamples(recipe); });
}

AudioClip SynthesizeClip(const ClipRecipe& recipe) {
    return AudioClip(recipe.name, recipe.channels == 2 ? 2 : 1, SynthesizeSamples(recipe));
}

std::vector<float> SynthesizeSamples(const ClipRecipe& recipe) {
    const int channels = recipe.channels == 2 ? 2 : 1;
    const size_t frames = ClipFrames(recipe);
    std::vector<float> pcm(frames * channels, 0.0f);

    const std::vector<double> layerSeconds = SoundingSeconds(recipe);
    double noteSeconds = 0;
    for (double seconds : layerSeconds) noteSeconds += seconds;
    const size_t renderers = std::min(LAYER_RENDERERS, recipe.layers.size());
    if (noteSeconds < PARALLEL_NOTE_SECONDS || renderers < 2) {
        for (const LayerRecipe& layer : recipe.layers) RenderLayer(recipe, layer, frames, pcm);
    } else {
        RenderShares(recipe, ShareLayers(layerSeconds, renderers), frames, pcm);
    }

    if (recipe.highPass > 0) HighPass(pcm, channels, recipe.highPass, recipe.loop);
    if (!recipe.loop) FadeOutEnd(pcm, channels, frames);
    ScaleToPeak(pcm, recipe.peak);
    return pcm;
}

}  // namespace eng
