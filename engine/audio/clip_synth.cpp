// The synthesiser's shapes of sound, and the clips registered to be made with them. Every
// clip has its own seed (from its name), so it comes out the same on every run and machine.
#include "engine/audio/clip_synth.h"

#include "engine/audio/audio_clip.h"

#include "engine/random/random.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

namespace engine::synth {
namespace {

constexpr float kRate = static_cast<float>(AudioClip::kFrequency);
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2 * kPi;

using Buffer = Samples;

int samples_for(float seconds) { return std::max(1, static_cast<int>(std::lround(seconds * kRate))); }

// Set while a clip is only measured (clip_to_make): a shape then tells its length here and
// returns no samples. A shape that does not look is made whole, which tells the same length.
thread_local std::size_t* g_measured = nullptr;
bool measured(int n) {
    if (!g_measured) return false;
    *g_measured = static_cast<std::size_t>(n);
    return true;
}
float time_at(int i) { return static_cast<float>(i) / kRate; }

// The fractional part in [0, 1), without a call to floor.
inline float wrap(float x) {
    const float f = x - static_cast<float>(static_cast<int64_t>(x));
    return f < 0 ? f + 1 : f;
}

// sin(2π·cycles) from a refined parabola: within 0.1 %, plenty for sound, with no
// branches and no call, which matters at a few million calls per start-up.
inline float sin_cycles(float cycles) {
    const float x = wrap(cycles + 0.5f) - 0.5f;  // [-0.5, 0.5)
    const float y = 8 * x - 16 * x * std::abs(x);
    return 0.225f * (y * std::abs(y) - y) + y;
}

// A tanh-like curve that reaches ±1 at ±3: rounds off peaks instead of clipping them.
float soft_clip(float x) {
    if (x >= 3) return 1;
    if (x <= -3) return -1;
    const float x2 = x * x;
    return x * (27 + x2) / (27 + 9 * x2);
}

// Rises linearly over `attack` s, then decays with time constant `decay` s.
float attack_decay(float t, float attack, float decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Rises over `attack`, holds, and falls to zero over the last `release` of `length` s.
float attack_release(float t, float length, float attack, float release) {
    if (t < 0 || t >= length) return 0;
    float a = t < attack ? t / attack : 1.0f;
    if (t > length - release) {
        const float r = (length - t) / release;
        a *= r * r;
    }
    return a;
}

// exp(-t / seconds) one sample at a time, by multiplication.
struct Decay {
    float level = 1, fall = 1;
    explicit Decay(float seconds, float start = 1) : level(start), fall(std::exp(-1 / (seconds * kRate))) {}
    float next() {
        const float v = level;
        level *= fall;
        return v;
    }
};

// attack_decay() one sample at a time.
struct Swell {
    int rise, done = 0;
    Decay fall;
    Swell(float attack, float decay) : rise(samples_for(attack)), fall(decay) {}
    float next() { return done < rise ? static_cast<float>(done++) / static_cast<float>(rise) : fall.next(); }
};

class Noise {
public:
    explicit Noise(uint64_t seed) : random_(seed) {}
    float operator()() { return random_.value() * 2 - 1; }
    float range(float a, float b) { return random_.range(a, b); }

private:
    Random random_;
};

struct Oscillator {
    float phase = 0;  // cycles, [0, 1)

    float sine(float hz) {
        const float v = sin_cycles(phase);
        advance(hz);
        return v;
    }
    // A sawtooth whose steps are smoothed (polyBLEP), so high voices do not alias harshly.
    float saw(float hz) {
        const float dt = std::clamp(hz / kRate, 1e-6f, 0.5f);
        float v = 2 * phase - 1;
        if (phase < dt) {
            const float t = phase / dt;
            v -= t + t - t * t - 1;
        } else if (phase > 1 - dt) {
            const float t = (phase - 1) / dt;
            v -= t * t + t + t + 1;
        }
        advance(hz);
        return v;
    }
    void advance(float hz) { phase = wrap(phase + hz / kRate); }
};

// One-pole low-pass (and the high-pass that is its complement).
struct OnePole {
    float a = 1, y = 0;
    explicit OnePole(float hz = 1000) { set(hz); }
    void set(float hz) { a = 1 - std::exp(-kTwoPi * hz / kRate); }
    float low(float x) { return y += a * (x - y); }
    float high(float x) { return x - low(x); }
};

// State-variable filter (trapezoidal): low, band and high outputs of one resonance.
struct Svf {
    float g = 0, k = 1, a1 = 0, a2 = 0, a3 = 0, ic1 = 0, ic2 = 0;
    float low = 0, band = 0, high = 0;

    Svf(float hz, float q) { set(hz, q); }
    void set(float hz, float q) {
        hz = std::clamp(hz, 10.0f, kRate * 0.45f);
        g = std::tan(kPi * hz / kRate);
        k = 1 / std::max(q, 0.05f);
        a1 = 1 / (1 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    void run(float x) {
        const float v3 = x - ic2;
        const float v1 = a1 * ic1 + a2 * v3;
        const float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        low = v2;
        band = v1;
        high = x - k * v1 - v2;
    }
    // The band output scaled to unit gain at the centre.
    float peak() const { return band * k; }
};

// Scales the clip to `peak` and, unless it loops, fades its last milliseconds so it ends
// without a click.
void finish(Buffer& b, float peak, bool fade_end = true) {
    float top = 0;
    for (float v : b) top = std::max(top, std::abs(v));
    const float scale = top > 0 ? peak / top : 0.0f;
    for (float& v : b) v *= scale;
    if (fade_end) {
        const int n = std::min(static_cast<int>(b.size()), samples_for(0.008f));
        for (int i = 0; i < n; ++i)
            b[b.size() - 1 - static_cast<size_t>(i)] *= static_cast<float>(i) / static_cast<float>(n);
    }
}

}  // namespace

// --- gunshots ---------------------------------------------------------------------------

Buffer gunshot(const Shot& p, uint64_t seed) {
    if (measured(samples_for(p.length))) return {};
    Buffer b(static_cast<size_t>(samples_for(p.length)));
    Noise noise(seed);
    OnePole crack(2500), rumble(p.tail_hz);
    Svf blast(p.body_hz, 0.8f);
    Oscillator boom;
    Decay snap_env(p.crack_decay), sweep(0.04f), tail_close(p.tail_decay);
    Swell body_env(0.001f, p.body_decay), boom_env(0.002f, p.boom_decay), roll_env(0.015f, p.tail_decay);
    for (int i = 0; i < static_cast<int>(b.size()); ++i) {
        const float n = noise();
        blast.run(n);
        const float snap = crack.high(n) * snap_env.next();
        const float body = blast.low * 2.5f * body_env.next();
        const float thump = boom.sine(p.boom_to + (p.boom_from - p.boom_to) * sweep.next()) * boom_env.next();
        const float closing = tail_close.next();  // the rumble gets duller as it fades
        if (i % 32 == 0) rumble.set(p.tail_hz * (0.3f + 0.7f * closing));
        const float roll = rumble.low(noise()) * roll_env.next();
        const float x = p.crack_gain * snap + p.body_gain * body + p.boom_gain * thump + p.tail_gain * roll;
        b[static_cast<size_t>(i)] = soft_clip(x * p.drive);
    }
    if (p.echo_delay > 0) {
        const size_t d = static_cast<size_t>(samples_for(p.echo_delay));
        OnePole dull(1400);
        for (size_t i = d; i < b.size(); ++i) b[i] += p.echo_gain * dull.low(b[i - d]);
    }
    finish(b, 0.95f);
    return b;
}

// --- cries ------------------------------------------------------------------------------

namespace {

// The pitch at `t` along keyframes, straight lines between them.
float contour(const std::vector<Key>& keys, float t) {
    if (t <= keys.front().t) return keys.front().hz;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].t) {
            const float u = (t - keys[i - 1].t) / std::max(keys[i].t - keys[i - 1].t, 1e-6f);
            return keys[i - 1].hz + (keys[i].hz - keys[i - 1].hz) * u;
        }
    return keys.back().hz;
}

}  // namespace

Buffer cry(const Cry& p, uint64_t seed) {
    // Pitch and loudness move slowly: they are worked out once per block and the
    // loudness glides across it.
    constexpr int kBlock = 16;
    const int n = samples_for(p.length);
    if (measured(n)) return {};
    Buffer b(static_cast<size_t>(n));
    Noise noise(seed);
    Oscillator voice, vibrato, pulse;
    pulse.phase = 0.75f;  // start at the pulse's trough so the first grunt swells in
    Svf f1(p.formant1, p.formant_q), f2(p.formant2, p.formant_q);
    OnePole breath(3200), bite_hp(2000);
    Oscillator bite_thump;
    Decay bite_tick(0.01f), bite_thud(0.04f);
    const float wobble_rate = 1 - std::exp(-kTwoPi * 6 * kBlock / kRate);
    float wobble = 0, amp_from = 0;
    for (int start = 0; start < n; start += kBlock) {
        const int end = std::min(n, start + kBlock);
        wobble += wobble_rate * (noise() - wobble);  // a slow, unsteady pitch, about 1 %
        const float hz = contour(p.pitch, time_at(start)) *
                         (1 + p.vibrato_depth * vibrato.sine(p.vibrato_hz * kBlock) + 0.2f * wobble);
        const float swell = 0.5f + 0.5f * pulse.sine(p.pulse_hz * kBlock);
        const float amp_to =
            attack_release(time_at(end), p.length, p.attack, p.release) * (1 - p.pulse_depth * (1 - swell * swell));
        for (int i = start; i < end; ++i) {
            const float tone = voice.saw(hz);
            // Breath that pulses with each cycle of the voice sounds voiced and rough, not hissy.
            const float air = breath.low(noise()) * 3.0f * (0.6f + 0.4f * tone);
            const float src = (1 - p.rasp) * tone + p.rasp * air;
            f1.run(src);
            f2.run(src);
            const float shaped = f1.peak() + 0.6f * f2.peak() + 0.15f * src;
            const float amp = amp_from + (amp_to - amp_from) * static_cast<float>(i - start) / kBlock;
            float x = shaped * amp;
            if (p.bite_at >= 0 && time_at(i) >= p.bite_at)
                x += p.bite_gain *
                     (bite_hp.high(noise()) * bite_tick.next() + 0.8f * bite_thump.sine(110) * bite_thud.next());
            b[static_cast<size_t>(i)] = x;
        }
        amp_from = amp_to;
    }
    finish(b, 0.9f);
    return b;
}

// --- footsteps --------------------------------------------------------------------------

Buffer footstep(int variant, uint64_t seed, bool running) {
    if (measured(samples_for(running ? 0.18f : 0.24f))) return {};
    Noise noise(seed);
    Buffer b(static_cast<size_t>(samples_for(running ? 0.18f : 0.24f)));
    struct Grain {
        int start;
        float gain, fall, level;
    };
    std::array<Grain, 9> grains{};
    const int count = 6 + variant % 3;
    for (int g = 0; g < count; ++g) {
        const bool heel = g < count / 2;
        const float spread = running ? 0.6f : 1.0f;
        const float at = g == 0 ? 0.0f : heel ? noise.range(0.0f, 0.04f) * spread : noise.range(0.06f, 0.12f) * spread;
        const float decay = noise.range(0.004f, 0.016f);
        grains[static_cast<size_t>(g)] = {samples_for(at) - 1, noise.range(0.4f, 1.0f) * (heel ? 1.0f : 0.7f),
                                          std::exp(-1 / (decay * kRate)), 0};
    }
    Svf blades(2000.0f + 350.0f * static_cast<float>(variant), 0.9f);
    OnePole thud(240);
    for (int i = 0; i < static_cast<int>(b.size()); ++i) {
        float env = 0;
        for (int g = 0; g < count; ++g) {
            Grain& gr = grains[static_cast<size_t>(g)];
            if (i == gr.start) gr.level = gr.gain;
            env += gr.level;
            gr.level *= gr.fall;
        }
        blades.run(noise());
        const float crunch = (blades.peak() + 0.3f * blades.high) * env;
        const float thump = thud.low(noise()) * 8.0f * attack_decay(time_at(i), 0.004f, running ? 0.045f : 0.035f);
        b[static_cast<size_t>(i)] = crunch + (running ? 0.9f : 0.5f) * thump;
    }
    finish(b, running ? 0.7f : 0.6f);
    return b;
}

// --- mechanics --------------------------------------------------------------------------

namespace {

// Adds a metal impact at `at` s: a hard tick of noise and two ringing partials.
void impact(Buffer& b, Noise& noise, float at, float gain, float tick_decay, float ring1, float ring2,
            float ring_decay) {
    const size_t start = static_cast<size_t>(samples_for(at) - 1);
    if (start >= b.size()) return;
    const size_t n = std::min(b.size() - start, static_cast<size_t>(samples_for(std::max(tick_decay, ring_decay) * 7)));
    OnePole hp(1800);
    Oscillator o1, o2;
    float tick = 1, ring = 1;
    const float tick_fall = std::exp(-1 / (tick_decay * kRate)), ring_fall = std::exp(-1 / (ring_decay * kRate));
    for (size_t j = 0; j < n; ++j) {
        b[start + j] += gain * (hp.high(noise()) * tick + 0.5f * (o1.sine(ring1) + 0.6f * o2.sine(ring2)) * ring);
        tick *= tick_fall;
        ring *= ring_fall;
    }
}

// Adds a scrape of filtered noise between two times, swelling and fading.
void scrape(Buffer& b, Noise& noise, float from, float to, float gain, float hz) {
    Svf band(hz, 1.5f);
    const int first = samples_for(from), last = std::min(samples_for(to), static_cast<int>(b.size()));
    for (int i = first; i < last; ++i) {
        band.run(noise());
        const float u = static_cast<float>(i - first) / static_cast<float>(last - first);
        b[static_cast<size_t>(i)] += gain * band.peak() * sin_cycles(u * 0.5f);
    }
}

}  // namespace

Buffer mechanism(float length, const std::vector<Move>& moves, uint64_t seed) {
    if (measured(samples_for(length))) return {};
    Noise noise(seed);
    Buffer b(static_cast<size_t>(samples_for(length)));
    for (const Move& m : moves) {
        if (m.kind == Move::Impact) impact(b, noise, m.at, m.gain, m.to_or_tick, m.hz1, m.hz2, m.ring);
        else scrape(b, noise, m.at, m.to_or_tick, m.gain, m.hz1);
    }
    finish(b, 0.8f);
    return b;
}

Buffer empty_click(float hz, uint64_t seed) {
    constexpr Move::Kind I = Move::Impact;
    return mechanism(
        0.12f,
        {{I, 0.000f, 0.003f, 1.0f, hz, hz * 1.53f, 0.008f}, {I, 0.012f, 0.002f, 0.4f, hz * 0.76f, hz * 1.2f, 0.006f}},
        seed);
}

Buffer thud(uint64_t seed) {
    if (measured(samples_for(0.25f))) return {};
    Noise noise(seed);
    Buffer b(static_cast<size_t>(samples_for(0.25f)));
    Oscillator body;
    OnePole dull(420), slap(2600);
    Decay sweep(0.03f), level(0.06f), crack(0.004f);
    for (float& v : b) {
        const float n = noise();
        v = body.sine(70 + 60 * sweep.next()) * level.next() + 0.9f * dull.low(n) * 3 * level.level +
            0.25f * slap.high(n) * crack.next();
    }
    finish(b, 0.8f);
    return b;
}

// --- interface and jingles --------------------------------------------------------------

Buffer button_click(uint64_t seed) {
    if (measured(samples_for(0.07f))) return {};
    Noise noise(seed);
    Buffer b(static_cast<size_t>(samples_for(0.07f)));
    Oscillator o;
    OnePole hp(3000);
    Decay drop(0.004f), ring(0.014f), tick(0.0015f);
    for (float& v : b)
        v = o.sine(1400 * (1 + 0.6f * drop.next())) * ring.next() + 0.3f * hp.high(noise()) * tick.next();
    finish(b, 0.45f);
    return b;
}

namespace {

// Adds a bell-like note: a few partials, the higher ones dying sooner, cut off at `length`.
void note(Buffer& b, float at, float hz, float length, float gain, float decay) {
    constexpr std::array<float, 4> kRatio{1, 2, 3, 4.2f}, kLevel{1, 0.35f, 0.12f, 0.05f}, kLife{1, 0.55f, 0.35f, 0.2f};
    std::array<Oscillator, 4> partials{};
    std::array<Decay, 4> fades{Decay(decay * kLife[0], kLevel[0]), Decay(decay * kLife[1], kLevel[1]),
                               Decay(decay * kLife[2], kLevel[2]), Decay(decay * kLife[3], kLevel[3])};
    const int first = samples_for(at) - 1, last = std::min(samples_for(at + length), static_cast<int>(b.size()));
    for (int i = std::max(first, 0); i < last; ++i) {
        const float t = time_at(i - first);
        float x = 0;
        for (size_t p = 0; p < kRatio.size(); ++p) x += partials[p].sine(hz * kRatio[p]) * fades[p].next();
        b[static_cast<size_t>(i)] += gain * x * attack_release(t, length, 0.004f, 0.02f);
    }
}

}  // namespace

Buffer chime(float length, std::initializer_list<Note> notes, float peak) {
    if (measured(samples_for(length))) return {};
    Buffer b(static_cast<size_t>(samples_for(length)));
    for (const Note& n : notes) note(b, n.at, n.hz, n.length, n.gain, n.decay);
    finish(b, peak);
    return b;
}

Buffer muted_horn(float length, std::initializer_list<HornNote> notes) {
    if (measured(samples_for(length))) return {};
    Buffer b(static_cast<size_t>(samples_for(length)));
    Oscillator horn, vibrato;
    Svf mute(600, 2.0f);
    for (int i = 0; i < static_cast<int>(b.size()); ++i) {
        const float t = time_at(i);
        float x = 0;
        for (size_t s = 0; s < notes.size(); ++s) {
            const HornNote& step = notes.begin()[s];
            const float u = t - step.at;
            if (u < 0 || u >= step.length) continue;
            const bool last = s + 1 == notes.size();
            const float hz = step.hz * (1 + (last ? 0.015f * vibrato.sine(5.5f) : 0.0f));
            const float open = std::sin(kPi * std::min(u / std::min(step.length, 0.35f), 1.0f));
            if (i % 16 == 0) mute.set(500 + 1800 * open, 2.0f);
            mute.run(horn.saw(hz));
            x = mute.low * attack_release(u, step.length, 0.02f, 0.06f);
        }
        b[static_cast<size_t>(i)] = x;
    }
    finish(b, 0.6f);
    return b;
}

// --- ambience ---------------------------------------------------------------------------

// The slow swells repeat exactly over the loop, and the noise's end is cross-faded into
// its start.
namespace {
// Makes `length` s of a bed that loops seamlessly from `make(i)`, one sample at a time past
// the end too: the last `fade` s run on and are cross-faded into the start.
template <typename Make>
Buffer seamless(float length, Make make, float peak) {
    constexpr float kFade = 0.3f;
    const int n = samples_for(length), fade = samples_for(kFade);
    if (measured(n)) return {};
    Buffer a(static_cast<size_t>(n + fade));
    for (int i = 0; i < static_cast<int>(a.size()); ++i) a[static_cast<size_t>(i)] = make(i);
    // Equal-power cross-fade: the noise on either side is unrelated, so powers add.
    for (int i = 0; i < fade; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(fade);
        a[static_cast<size_t>(i)] = a[static_cast<size_t>(i)] * sin_cycles(u * 0.25f) +
                                    a[static_cast<size_t>(n + i)] * sin_cycles(0.25f + u * 0.25f);
    }
    a.resize(static_cast<size_t>(n));
    finish(a, peak, false);
    return a;
}
}  // namespace

Buffer forest_ambience(uint64_t seed) {
    constexpr float kLoop = 4.0f;
    Noise noise(seed);
    Svf wind(400, 0.6f);
    return seamless(
        kLoop,
        [&](int i) {
            const float t = time_at(i);
            const float gust = 0.6f + 0.25f * sin_cycles(t / kLoop) + 0.15f * sin_cycles(3 * t / kLoop + 0.3f);
            if (i % 64 == 0) wind.set(250 + 300 * gust, 0.6f);
            wind.run(noise());
            return wind.low * gust;
        },
        0.35f);
}

Buffer leaf_rustle(float length, uint64_t seed) {
    Noise noise(seed);
    Svf leaves(3500, 0.7f);
    return seamless(
        length,
        [&](int i) {
            // Two swells a loop, with a quicker flutter over them, whole cycles of both, so the
            // seam falls on a swell's crest: no gust lines up with the wind's.
            const float t = time_at(i);
            const float swell = 0.55f + 0.45f * sin_cycles(2 * t / length + 0.25f);
            const float f = 0.7f + 0.3f * sin_cycles(7 * t / length + 0.25f);
            leaves.run(noise());
            return leaves.peak() * swell * swell * f;
        },
        0.25f);
}

Buffer birdsong(int variant, uint64_t seed) {
    Noise noise(seed);
    // A phrase of a few notes of one bird: a rising or falling whistle repeated, or a trill.
    const int notes = 2 + static_cast<int>(noise.range(0, 4));
    const float base = noise.range(2600, 4800) * (1 + 0.08f * static_cast<float>(variant % 3));
    const float sweep = noise.range(-0.35f, 0.35f);
    const float note_length = variant % 2 ? noise.range(0.04f, 0.07f) : noise.range(0.09f, 0.18f);
    const float gap = note_length * noise.range(0.4f, 1.2f);
    const float length = static_cast<float>(notes) * (note_length + gap) + 0.05f;
    if (measured(samples_for(length))) return {};
    Buffer b(static_cast<size_t>(samples_for(length)));
    for (int k = 0; k < notes; ++k) {
        Oscillator o, trill;
        const float at = static_cast<float>(k) * (note_length + gap);
        const float from = base * (1 + noise.range(-0.04f, 0.04f)), to = from * (1 + sweep);
        const float gain = 1 - 0.5f * static_cast<float>(k) / static_cast<float>(notes);
        const int first = samples_for(at), last = std::min(static_cast<int>(b.size()), samples_for(at + note_length));
        for (int i = first; i < last; ++i) {
            const float u = static_cast<float>(i - first) / static_cast<float>(last - first);
            const float hz = (from + (to - from) * u) * (1 + 0.03f * trill.sine(38));
            const float window = sin_cycles(u * 0.5f);
            b[static_cast<size_t>(i)] += gain * window * window * o.sine(hz);
        }
    }
    finish(b, 0.6f);
    return b;
}

Buffer menu_theme() {
    // Four bars of a slow waltz in A minor, 3.2 s a bar: a low bass note on each bar's first
    // beat and soft chord tones on the other two, a chimed tune over it.
    constexpr float kBar = 3.2f, kBeat = kBar / 3;
    constexpr std::array<std::array<float, 4>, 4> kChords{{
        {110.00f, 261.63f, 329.63f, 440.00f},  // A minor
        {87.31f, 261.63f, 349.23f, 440.00f},   // F
        {98.00f, 246.94f, 293.66f, 392.00f},   // G
        {82.41f, 246.94f, 329.63f, 415.30f},   // E
    }};
    struct TuneNote {
        float beat, hz, beats;
    };
    constexpr std::array<TuneNote, 10> kTune{{{0, 659.25f, 2},
                                              {2, 587.33f, 1},
                                              {3, 523.25f, 2},
                                              {5, 440.00f, 1},
                                              {6, 493.88f, 1.5f},
                                              {7.5f, 523.25f, 0.5f},
                                              {8, 587.33f, 1},
                                              {9, 493.88f, 2},
                                              {11, 415.30f, 0.5f},
                                              {11.5f, 440.00f, 0.5f}}};
    const float length = 4 * kBar;
    if (measured(samples_for(length))) return {};
    Buffer b(static_cast<size_t>(samples_for(length)));
    auto note = [&](float at, float hz, float seconds, float gain, float decay, float brightness) {
        Oscillator o1, o2, o3;
        const int first = samples_for(at), last = std::min(static_cast<int>(b.size()), samples_for(at + seconds));
        for (int i = first; i < last; ++i) {
            const float t = time_at(i - first);
            // A soft attack, so the loop's seam and every note start without a click.
            const float env = std::min(1.0f, t / 0.02f) * std::exp(-t / decay) *
                              std::min(1.0f, static_cast<float>(last - i) / (0.05f * kRate));
            const float x = o1.sine(hz) + brightness * o2.sine(2 * hz) + 0.3f * brightness * o3.sine(3 * hz);
            b[static_cast<size_t>(i)] += gain * env * x;
        }
    };
    for (int bar = 0; bar < 4; ++bar) {
        const auto& c = kChords[static_cast<size_t>(bar)];
        const float at = static_cast<float>(bar) * kBar;
        note(at, c[0], kBar, 0.5f, 1.6f, 0.3f);
        for (int beat = 1; beat < 3; ++beat)
            for (int k = 1; k < 4; ++k)
                note(at + static_cast<float>(beat) * kBeat, c[static_cast<size_t>(k)], kBeat, 0.12f, 0.5f, 0.2f);
    }
    for (const TuneNote& n : kTune) note(n.beat * kBeat, n.hz, n.beats * kBeat, 0.3f, 0.9f * n.beats, 0.5f);
    finish(b, 0.5f, false);
    return b;
}

}  // namespace engine::synth

namespace engine {
namespace {

// The registered recipes, and their names in the same order.
std::vector<ClipRecipe>& recipes() {
    static std::vector<ClipRecipe> list;
    return list;
}
std::vector<std::string>& names() {
    static std::vector<std::string> list;
    return list;
}

// FNV-1a: the clip's seed follows from its name alone, not from its place in the list.
uint64_t seed_of(std::string_view name) {
    uint64_t h = 14695981039346656037ull;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

}  // namespace

bool register_clip_recipes(std::span<const ClipRecipe> added) {
    for (const ClipRecipe& r : added) {
        assert(std::find(names().begin(), names().end(), r.name) == names().end() &&
               "a clip recipe of this name is registered already");
        recipes().push_back(r);
        names().emplace_back(r.name);
    }
    return true;
}

const std::vector<std::string>& synthesised_clip_names() { return names(); }

namespace {
const ClipRecipe* recipe_of(std::string_view name) {
    for (const ClipRecipe& r : recipes())
        if (name == r.name) return &r;
    return nullptr;
}
}  // namespace

std::unique_ptr<AudioClip> synthesise_clip(std::string_view name) {
    const ClipRecipe* r = recipe_of(name);
    return r ? std::make_unique<AudioClip>(std::string(name), r->make(seed_of(name))) : nullptr;
}

std::unique_ptr<AudioClip> clip_to_make(std::string_view name) {
    const ClipRecipe* r = recipe_of(name);
    if (!r) return nullptr;
    std::size_t length = 0;
    synth::g_measured = &length;
    synth::Samples made = r->make(seed_of(name));
    synth::g_measured = nullptr;
    if (!made.empty()) return std::make_unique<AudioClip>(std::string(name), std::move(made));
    return std::make_unique<AudioClip>(std::string(name), length, r->make, seed_of(name));
}

}  // namespace engine
