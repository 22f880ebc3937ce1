// The game's sounds, made from noise, filters, swept tones and harmonics. Every clip has
// its own seed (from its name), so it comes out the same on every run and machine.
#include "engine/audio/audio_clip.h"

#include "engine/random/random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace engine {
namespace {

constexpr float kRate = static_cast<float>(AudioClip::kFrequency);
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2 * kPi;

using Buffer = std::vector<float>;

int samples_for(float seconds) { return std::max(1, static_cast<int>(std::lround(seconds * kRate))); }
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

// --- gunshots ---------------------------------------------------------------------------

struct Shot {
    float length;
    float crack_gain, crack_decay;                    // the supersonic snap
    float body_gain, body_decay, body_hz;             // the muzzle blast
    float boom_gain, boom_decay, boom_from, boom_to;  // the low thump, swept down
    float tail_gain, tail_decay, tail_hz;             // the rumble rolling away
    float echo_delay, echo_gain;                      // one reflection off the hills
    float drive;                                      // how hard the sum is rounded off
};

Buffer gunshot(const Shot& p, uint64_t seed) {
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

// --- animal voices ----------------------------------------------------------------------

struct Key {
    float t, hz;
};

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

// A cry, bellow or growl: a buzzing voice with breath in it, shaped by two formants.
struct Cry {
    float length;
    std::vector<Key> pitch;
    float vibrato_hz, vibrato_depth;  // depth as a fraction of the pitch
    float formant1, formant2, formant_q;
    float rasp;                   // 0 a clean voice .. 1 all breath
    float pulse_hz, pulse_depth;  // amplitude pulses: grunts when slow, a growl's roughness when fast
    float attack, release;        // s
    float bite_at = -1;           // s, when the jaws snap shut; < 0 for no bite
    float bite_gain = 0;
};

Buffer cry(const Cry& p, uint64_t seed) {
    // Pitch and loudness move slowly: they are worked out once per block and the
    // loudness glides across it.
    constexpr int kBlock = 16;
    const int n = samples_for(p.length);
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

// A step in grass: a heel and then a toe of crunching blades, over a soft thump. A running
// step is shorter, lands harder and crunches more.
Buffer footstep(int variant, uint64_t seed, bool running = false) {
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

// A reload as a list of moves: metal impacts and scrapes at their times.
struct Move {
    enum Kind { Impact, Scrape } kind;
    float at, to_or_tick, gain, hz1, hz2, ring;  // a scrape uses at, to, gain, hz1
};

Buffer mechanism(float length, const std::vector<Move>& moves, uint64_t seed) {
    Noise noise(seed);
    Buffer b(static_cast<size_t>(samples_for(length)));
    for (const Move& m : moves) {
        if (m.kind == Move::Impact) impact(b, noise, m.at, m.gain, m.to_or_tick, m.hz1, m.hz2, m.ring);
        else scrape(b, noise, m.at, m.to_or_tick, m.gain, m.hz1);
    }
    finish(b, 0.8f);
    return b;
}

constexpr Move::Kind I = Move::Impact, S = Move::Scrape;

// A rifle's magazine change and charging handle (also the NPCs' reload).
const std::vector<Move> kRifleReload{
    {I, 0.04f, 0.006f, 0.5f, 2900, 4300, 0.010f},                                         // the catch
    {S, 0.08f, 0.30f, 0.25f, 1800, 0, 0},                                                 // the magazine slides out
    {I, 0.32f, 0.010f, 0.35f, 1200, 2100, 0.020f}, {S, 0.45f, 0.58f, 0.25f, 2100, 0, 0},  // and the new one in
    {I, 0.60f, 0.008f, 1.00f, 1500, 2600, 0.025f},                                        // seated
    {I, 0.78f, 0.005f, 0.60f, 3200, 5100, 0.012f},                                        // handle back
    {I, 0.90f, 0.006f, 0.90f, 2400, 3900, 0.020f},                                        // and home
};
// A bolt action: the bolt lifted and drawn back, a round pressed in, pushed home and locked.
const std::vector<Move> kSniperReload{
    {I, 0.05f, 0.004f, 0.7f, 3600, 5400, 0.012f},                                        // bolt up
    {S, 0.10f, 0.32f, 0.35f, 2400, 0, 0},                                                // drawn back
    {I, 0.33f, 0.006f, 0.9f, 2600, 4100, 0.018f},                                        // at its stop; the case flies
    {I, 0.55f, 0.010f, 0.4f, 1100, 1900, 0.030f},                                        // a round into the magazine
    {I, 0.75f, 0.010f, 0.4f, 1150, 2000, 0.030f}, {S, 0.95f, 1.12f, 0.35f, 2200, 0, 0},  // forward
    {I, 1.13f, 0.006f, 1.0f, 2300, 3800, 0.022f},                                        // home
    {I, 1.25f, 0.004f, 0.7f, 3400, 5200, 0.012f},                                        // and down
};
// Shells pushed one by one into the tube, then the pump racked.
const std::vector<Move> kShotgunReload{
    {I, 0.05f, 0.012f, 0.6f, 900, 1500, 0.035f},  {S, 0.06f, 0.16f, 0.15f, 1500, 0, 0},
    {I, 0.30f, 0.012f, 0.6f, 950, 1550, 0.035f},  {S, 0.31f, 0.41f, 0.15f, 1500, 0, 0},
    {I, 0.55f, 0.012f, 0.6f, 920, 1520, 0.035f},  {S, 0.56f, 0.66f, 0.15f, 1500, 0, 0},
    {S, 0.85f, 0.97f, 0.45f, 1300, 0, 0},                                                // pump back
    {I, 0.98f, 0.008f, 1.0f, 1300, 2300, 0.030f}, {S, 1.03f, 1.13f, 0.45f, 1500, 0, 0},  // and forward
    {I, 1.14f, 0.008f, 1.0f, 1700, 2900, 0.025f},
};
// A pistol's magazine dropped and slapped home, the slide let go.
const std::vector<Move> kPistolReload{
    {I, 0.03f, 0.004f, 0.6f, 3800, 5600, 0.008f},  // the release
    {S, 0.05f, 0.17f, 0.2f, 2300, 0, 0},          {S, 0.35f, 0.45f, 0.2f, 2500, 0, 0},
    {I, 0.46f, 0.007f, 1.0f, 1900, 3100, 0.018f},  // slapped home
    {I, 0.70f, 0.005f, 0.9f, 3300, 5000, 0.014f},  // the slide forward
};

// The hammer or striker falling on nothing; `hz` sets how small and tinny the gun sounds.
Buffer empty_click(float hz, uint64_t seed) {
    return mechanism(
        0.12f,
        {{I, 0.000f, 0.003f, 1.0f, hz, hz * 1.53f, 0.008f}, {I, 0.012f, 0.002f, 0.4f, hz * 0.76f, hz * 1.2f, 0.006f}},
        seed);
}

// A bullet striking an animal, or a body hitting the ground: a dull, short low thump.
Buffer thud(uint64_t seed) {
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

// --- interface --------------------------------------------------------------------------

Buffer button_click(uint64_t seed) {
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

Buffer alert(uint64_t) {
    Buffer b(static_cast<size_t>(samples_for(0.56f)));
    note(b, 0.00f, 880, 0.22f, 1.0f, 0.5f);
    note(b, 0.25f, 1320, 0.30f, 1.0f, 0.5f);
    finish(b, 0.6f);
    return b;
}

Buffer level_complete(uint64_t) {
    Buffer b(static_cast<size_t>(samples_for(1.7f)));
    note(b, 0.00f, 523.25f, 0.25f, 0.8f, 0.30f);  // C, E, G, and the C above, held
    note(b, 0.13f, 659.25f, 0.25f, 0.8f, 0.30f);
    note(b, 0.26f, 783.99f, 0.30f, 0.8f, 0.30f);
    note(b, 0.39f, 1046.50f, 1.30f, 1.0f, 0.50f);
    note(b, 0.39f, 2093.00f, 0.90f, 0.2f, 0.30f);
    finish(b, 0.7f);
    return b;
}

// A muted horn going down by half-steps, the filter opening on each note ("wah").
Buffer level_failed(uint64_t) {
    struct Step {
        float at, hz, length;
    };
    constexpr std::array<Step, 4> kSteps{
        {{0.00f, 392.00f, 0.30f}, {0.32f, 369.99f, 0.30f}, {0.64f, 349.23f, 0.30f}, {0.96f, 329.63f, 0.85f}}};
    Buffer b(static_cast<size_t>(samples_for(1.9f)));
    Oscillator horn, vibrato;
    Svf mute(600, 2.0f);
    for (int i = 0; i < static_cast<int>(b.size()); ++i) {
        const float t = time_at(i);
        float x = 0;
        for (size_t s = 0; s < kSteps.size(); ++s) {
            const Step& step = kSteps[s];
            const float u = t - step.at;
            if (u < 0 || u >= step.length) continue;
            const bool last = s + 1 == kSteps.size();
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

// Wind in the trees, rustling leaves and a few birds, four seconds that loop seamlessly:
// the slow swells repeat exactly over the loop, and the noise's end is cross-faded into
// its start.
Buffer ambience_forest(uint64_t seed) {
    constexpr float kLoop = 4.0f, kFade = 0.3f;
    const int n = samples_for(kLoop), fade = samples_for(kFade);
    Buffer a(static_cast<size_t>(n + fade));
    Noise noise(seed);
    Svf wind(400, 0.6f), leaves(3500, 0.7f);
    for (int i = 0; i < static_cast<int>(a.size()); ++i) {
        const float t = time_at(i);
        const float gust = 0.6f + 0.25f * sin_cycles(t / kLoop) + 0.15f * sin_cycles(3 * t / kLoop + 0.3f);
        if (i % 64 == 0) wind.set(250 + 300 * gust, 0.6f);
        wind.run(noise());
        leaves.run(noise());
        a[static_cast<size_t>(i)] = 2.2f * wind.low * gust + 0.06f * leaves.peak() * gust * gust;
    }
    // Birds, all inside the loop and clear of the cross-fade.
    struct Chirp {
        float at, from, to, length, gain;
    };
    constexpr std::array<Chirp, 10> kChirps{{{0.50f, 3800, 4600, 0.07f, 1.0f},
                                             {0.62f, 3800, 4600, 0.07f, 0.9f},
                                             {0.74f, 3900, 4800, 0.08f, 0.8f},
                                             {1.70f, 2900, 3300, 0.15f, 0.6f},
                                             {1.90f, 3300, 2900, 0.15f, 0.6f},
                                             {2.60f, 5200, 4400, 0.04f, 0.5f},
                                             {2.65f, 5200, 4400, 0.04f, 0.5f},
                                             {2.70f, 5200, 4400, 0.04f, 0.5f},
                                             {2.75f, 5100, 4300, 0.04f, 0.45f},
                                             {3.30f, 2500, 3100, 0.30f, 0.4f}}};
    for (const Chirp& c : kChirps) {
        Oscillator o, trill;
        const int first = samples_for(c.at), last = samples_for(c.at + c.length);
        for (int i = first; i < last; ++i) {
            const float u = static_cast<float>(i - first) / static_cast<float>(last - first);
            const float hz = (c.from + (c.to - c.from) * u) * (1 + 0.03f * trill.sine(38));
            const float window = sin_cycles(u * 0.5f);
            a[static_cast<size_t>(i)] += 0.3f * c.gain * window * window * o.sine(hz);
        }
    }
    // Equal-power cross-fade: the noise on either side is unrelated, so powers add.
    for (int i = 0; i < fade; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(fade);
        a[static_cast<size_t>(i)] = a[static_cast<size_t>(i)] * sin_cycles(u * 0.25f) +
                                    a[static_cast<size_t>(n + i)] * sin_cycles(0.25f + u * 0.25f);
    }
    a.resize(static_cast<size_t>(n));
    finish(a, 0.35f, false);
    return a;
}

// --- the list ---------------------------------------------------------------------------

struct Recipe {
    const char* name;
    Buffer (*make)(uint64_t seed);
};

// Animal voices: {length, pitch keys, vibrato Hz, depth, formant 1, 2, Q, rasp, pulse Hz,
// depth, attack, release, bite at, bite gain}.
const Cry kDeer{0.8f, {{0, 520}, {0.12f, 640}, {0.5f, 480}, {0.8f, 300}}, 7, 0.02f, 900, 2200, 4, 0.15f, 0, 0, 0.03f,
                0.3f};
const Cry kFox{
    0.65f, {{0, 800}, {0.1f, 1300}, {0.35f, 1100}, {0.65f, 600}}, 12, 0.03f, 1500, 3000, 4, 0.35f, 0, 0, 0.01f, 0.25f};
const Cry kHippo{1.3f, {{0, 95}, {0.3f, 110}, {1.3f, 60}}, 3, 0.02f, 300, 700, 3, 0.3f, 7, 0.6f, 0.05f, 0.4f};
const Cry kWolf{1.0f, {{0, 900}, {0.08f, 700}, {0.3f, 750}, {1.0f, 380}}, 5, 0.03f, 800, 1800, 4, 0.1f, 0, 0, 0.01f,
                0.4f};
const Cry kBear{1.2f, {{0, 140}, {0.25f, 120}, {1.2f, 70}}, 4, 0.02f, 400, 1000, 3, 0.5f, 30, 0.4f, 0.04f, 0.45f};
const Cry kGorilla{1.1f, {{0, 260}, {0.4f, 220}, {1.1f, 120}}, 4, 0.02f, 500, 1200, 3.5f, 0.25f, 4, 0.7f, 0.03f, 0.35f};
const Cry kCheetah{0.6f, {{0, 1100}, {0.15f, 900}, {0.6f, 500}}, 20, 0.04f, 1600, 3200, 4, 0.2f, 0, 0, 0.01f, 0.25f};
// Calls when an animal notices the player: a deer's alarm bark, a fox's yelp, a wolf's
// short howl, a bear's huff, a hippo's honking grunts, a gorilla's hoots, a cheetah's chirp.
const Cry kDeerCall{0.35f, {{0, 700}, {0.05f, 900}, {0.35f, 420}}, 0, 0, 1100, 2600, 3, 0.45f, 0, 0, 0.005f, 0.15f};
const Cry kFoxCall{0.4f, {{0, 1200}, {0.06f, 1700}, {0.4f, 900}}, 15, 0.04f, 1700, 3300, 4, 0.3f, 9, 0.6f, 0.005f,
                   0.1f};
const Cry kWolfCall{
    1.6f, {{0, 420}, {0.3f, 620}, {1.1f, 600}, {1.6f, 420}}, 5, 0.015f, 700, 1600, 5, 0.08f, 0, 0, 0.15f, 0.5f};
const Cry kBearCall{0.7f, {{0, 160}, {0.2f, 190}, {0.7f, 110}}, 3, 0.02f, 420, 1000, 3, 0.65f, 9, 0.6f, 0.02f, 0.25f};
const Cry kHippoCall{1.2f, {{0, 120}, {0.6f, 150}, {1.2f, 90}}, 2, 0.02f, 350, 800, 3, 0.3f, 4, 0.85f, 0.03f, 0.2f};
const Cry kGorillaCall{0.9f, {{0, 330}, {0.45f, 420}, {0.9f, 360}}, 4, 0.02f, 600, 1200, 4, 0.2f, 5, 0.8f, 0.02f, 0.2f};
const Cry kCheetahCall{0.35f, {{0, 1500}, {0.08f, 1900}, {0.35f, 1300}}, 25, 0.05f, 2000, 3600, 5, 0.15f, 0, 0, 0.005f,
                       0.12f};
// Growls while a predator chases: low, rough and pulsing.
const Cry kWolfGrowl{1.2f, {{0, 120}, {0.6f, 140}, {1.2f, 110}}, 4, 0.02f, 450, 1300, 3, 0.55f, 32, 0.6f, 0.08f, 0.3f};
const Cry kBearGrowl{1.5f, {{0, 85}, {0.7f, 100}, {1.5f, 75}}, 3, 0.02f, 330, 850, 3, 0.65f, 26, 0.6f, 0.1f, 0.4f};
const Cry kGorillaGrowl{1.1f, {{0, 140}, {0.5f, 170}, {1.1f, 120}}, 4, 0.02f, 520, 1200, 3, 0.5f, 20, 0.6f, 0.08f,
                        0.3f};
const Cry kCheetahGrowl{1.0f, {{0, 180}, {0.5f, 200}, {1.0f, 170}}, 6, 0.03f, 1200, 2800, 2.5f, 0.75f, 40, 0.55f, 0.06f,
                        0.3f};
const Cry kWolfBite{
    0.7f, {{0, 150}, {0.5f, 180}, {0.7f, 130}}, 6, 0.02f, 500, 1400, 3, 0.55f, 28, 0.5f, 0.05f, 0.12f, 0.5f, 0.3f};
const Cry kBearBite{
    1.0f, {{0, 100}, {0.4f, 130}, {1.0f, 80}}, 4, 0.02f, 350, 900, 3, 0.6f, 22, 0.5f, 0.08f, 0.2f, 0.75f, 0.3f};
const Cry kGorillaBite{
    0.8f, {{0, 170}, {0.3f, 220}, {0.8f, 140}}, 5, 0.02f, 600, 1300, 3, 0.45f, 18, 0.45f, 0.04f, 0.15f, 0.6f, 0.25f};
const Cry kCheetahBite{0.55f, {{0, 220}, {0.55f, 260}}, 8, 0.03f, 2000, 4000, 2, 0.8f, 35, 0.5f, 0.02f, 0.1f, 0.42f,
                       0.3f};

// Gunshots: {length, crack gain, decay, body gain, decay, Hz, boom gain, decay, from, to,
// tail gain, decay, Hz, echo delay, gain, drive}.
constexpr Shot kSniper{1.4f, 1.0f, 0.004f, 1.2f,  0.06f, 2500,  0.9f,  0.12f,
                       160,  45,   1.5f,   0.35f, 900,   0.23f, 0.35f, 1.5f};
constexpr Shot kRifle{0.8f, 1.0f, 0.003f, 1.0f, 0.045f, 3000,  0.6f,  0.08f,
                      190,  60,   1.0f,   0.2f, 1100,   0.15f, 0.25f, 1.5f};
constexpr Shot kShotgun{1.0f, 0.8f, 0.005f, 1.6f,  0.09f, 1800,  1.0f, 0.14f,
                        130,  40,   1.4f,   0.28f, 800,   0.19f, 0.3f, 1.5f};
constexpr Shot kPistol{0.5f, 1.1f, 0.0025f, 0.9f, 0.03f, 3500, 0.45f, 0.05f, 240, 80, 0.6f, 0.12f, 1300, 0, 0, 1.5f};
constexpr Shot kSmg{0.32f, 1.1f, 0.002f, 0.8f, 0.022f, 4000, 0.35f, 0.035f, 260, 90, 0.4f, 0.08f, 1500, 0, 0, 1.5f};

const std::vector<Recipe>& recipes() {
    static const std::vector<Recipe> list{
        {"shot_sniper", [](uint64_t s) { return gunshot(kSniper, s); }},
        {"shot_rifle", [](uint64_t s) { return gunshot(kRifle, s); }},
        {"shot_shotgun", [](uint64_t s) { return gunshot(kShotgun, s); }},
        {"shot_pistol", [](uint64_t s) { return gunshot(kPistol, s); }},
        {"shot_smg", [](uint64_t s) { return gunshot(kSmg, s); }},
        {"death_deer", [](uint64_t s) { return cry(kDeer, s); }},
        {"death_fox", [](uint64_t s) { return cry(kFox, s); }},
        {"death_hippo", [](uint64_t s) { return cry(kHippo, s); }},
        {"death_wolf", [](uint64_t s) { return cry(kWolf, s); }},
        {"death_bear", [](uint64_t s) { return cry(kBear, s); }},
        {"death_gorilla", [](uint64_t s) { return cry(kGorilla, s); }},
        {"death_cheetah", [](uint64_t s) { return cry(kCheetah, s); }},
        {"call_deer", [](uint64_t s) { return cry(kDeerCall, s); }},
        {"call_fox", [](uint64_t s) { return cry(kFoxCall, s); }},
        {"call_wolf", [](uint64_t s) { return cry(kWolfCall, s); }},
        {"call_bear", [](uint64_t s) { return cry(kBearCall, s); }},
        {"call_hippo", [](uint64_t s) { return cry(kHippoCall, s); }},
        {"call_gorilla", [](uint64_t s) { return cry(kGorillaCall, s); }},
        {"call_cheetah", [](uint64_t s) { return cry(kCheetahCall, s); }},
        {"growl_wolf", [](uint64_t s) { return cry(kWolfGrowl, s); }},
        {"growl_bear", [](uint64_t s) { return cry(kBearGrowl, s); }},
        {"growl_gorilla", [](uint64_t s) { return cry(kGorillaGrowl, s); }},
        {"growl_cheetah", [](uint64_t s) { return cry(kCheetahGrowl, s); }},
        {"attack_wolf", [](uint64_t s) { return cry(kWolfBite, s); }},
        {"attack_bear", [](uint64_t s) { return cry(kBearBite, s); }},
        {"attack_gorilla", [](uint64_t s) { return cry(kGorillaBite, s); }},
        {"attack_cheetah", [](uint64_t s) { return cry(kCheetahBite, s); }},
        {"footstep_grass_1", [](uint64_t s) { return footstep(0, s); }},
        {"footstep_grass_2", [](uint64_t s) { return footstep(1, s); }},
        {"footstep_grass_3", [](uint64_t s) { return footstep(2, s); }},
        {"footstep_grass_4", [](uint64_t s) { return footstep(3, s); }},
        {"reload", [](uint64_t s) { return mechanism(1.05f, kRifleReload, s); }},
        {"reload_rifle", [](uint64_t s) { return mechanism(1.05f, kRifleReload, s); }},
        {"reload_sniper", [](uint64_t s) { return mechanism(1.4f, kSniperReload, s); }},
        {"reload_shotgun", [](uint64_t s) { return mechanism(1.3f, kShotgunReload, s); }},
        {"reload_pistol", [](uint64_t s) { return mechanism(0.85f, kPistolReload, s); }},
        {"empty_click", [](uint64_t s) { return empty_click(3400, s); }},
        {"empty_sniper", [](uint64_t s) { return empty_click(2600, s); }},
        {"empty_rifle", [](uint64_t s) { return empty_click(3100, s); }},
        {"empty_shotgun", [](uint64_t s) { return empty_click(2200, s); }},
        {"empty_pistol", [](uint64_t s) { return empty_click(4200, s); }},
        {"hit_flesh", thud},
        {"footstep_run_1", [](uint64_t s) { return footstep(0, s, true); }},
        {"footstep_run_2", [](uint64_t s) { return footstep(1, s, true); }},
        {"footstep_run_3", [](uint64_t s) { return footstep(2, s, true); }},
        {"button_click", button_click},
        {"alert", alert},
        {"level_complete", level_complete},
        {"level_failed", level_failed},
        {"ambience_forest", ambience_forest},
    };
    return list;
}

// FNV-1a: the clip's seed follows from its name alone, not from its place in the list.
uint64_t seed_of(std::string_view name) {
    uint64_t h = 14695981039346656037ull;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

}  // namespace

const std::vector<std::string>& synthesised_clip_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Recipe& r : recipes()) out.emplace_back(r.name);
        return out;
    }();
    return names;
}

std::unique_ptr<AudioClip> synthesise_clip(std::string_view name) {
    for (const Recipe& r : recipes())
        if (name == r.name) return std::make_unique<AudioClip>(std::string(name), r.make(seed_of(name)));
    return nullptr;
}

}  // namespace engine
