// How the speed of the equaliser's update depends on where its state and the caller's stack
// lie: places one Equaliser at every 64-byte offset of a 4 KiB page (and, with --stack, moves
// the stack of the calling function by every 64 bytes of a page instead), times a fixed run of
// updates at each place, and prints the fastest and slowest places. (The struct asks for a
// whole page; placing it off that alignment on purpose is the point of the experiment, and
// every vector access inside it needs no more than 64 bytes.) Runs on the main thread
// and, with --thread, on a thread of its own as well.
//
//   equaliser_placement [--thread] [--stack] [--rounds N]
#include <alloca.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "modem/equaliser.h"

namespace {

using namespace kavrik::modem;

constexpr int kUpdates = 4000;

struct Inputs {
    std::vector<Cf> samples;
    std::vector<Cf> references;
};

Inputs MakeInputs() {
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 0.7f);
    Inputs in;
    in.samples.resize(kUpdates + kFeedForwardTaps);
    for (auto& s : in.samples) s = {noise(rng), noise(rng)};
    in.references.resize(kUpdates);
    for (auto& r : in.references) r = {noise(rng) > 0 ? 1.0f : -1.0f, 0.0f};
    return in;
}

// Nanoseconds per update at this place of the equaliser, the fastest of `rounds` runs.
double TimeAt(Equaliser& eq, const Inputs& in, int rounds) {
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        EqualiserReset(eq);
        eq.input.fill({});
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kUpdates; ++i)
            EqualiserTrain(eq, in.samples.data(), i, in.references[static_cast<std::size_t>(i)], 1);
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(stop - start).count() / kUpdates);
    }
    return best;
}

// The stack of TimeAt moved down by `bytes`.
__attribute__((noinline)) double TimeWithStackShift(Equaliser& eq, const Inputs& in, int rounds, int bytes) {
    volatile char* pad = static_cast<char*>(alloca(static_cast<std::size_t>(bytes) + 1));
    pad[0] = 0;
    return TimeAt(eq, in, rounds);
}

void Sweep(const char* where, bool moveStack, int rounds) {
    const Inputs in = MakeInputs();
    // Two pages of room past the largest offset, page aligned.
    const std::size_t room = sizeof(Equaliser) + 3 * 4096;
    auto* arena = static_cast<char*>(std::aligned_alloc(4096, room));
    std::vector<std::pair<double, int>> times;
    for (int offset = 0; offset < 4096; offset += 64) {
        Equaliser* eq = nullptr;
        double ns = 0.0;
        if (moveStack) {
            eq = new (arena) Equaliser{};
            ns = TimeWithStackShift(*eq, in, rounds, offset);
        } else {
            eq = new (arena + offset) Equaliser{};
            ns = TimeWithStackShift(*eq, in, rounds, 0);
        }
        eq->~Equaliser();
        times.emplace_back(ns, offset);
    }
    std::free(arena);
    // Offset 0 is where the program's equaliser lies (the struct is page-aligned).
    const double atPageStart = times.front().first;
    std::sort(times.begin(), times.end());
    const auto median = times[times.size() / 2].first;
    std::printf("%s, %s moved: at +0 %.0f ns, fastest %.0f ns at +%d, median %.0f ns, slowest %.0f ns at +%d\n", where,
                moveStack ? "stack" : "equaliser", atPageStart, times.front().first, times.front().second, median,
                times.back().first, times.back().second);
    std::printf("  slowest places (ns at offset):");
    for (std::size_t i = times.size(); i-- > times.size() - 8;) std::printf(" %.0f@%d", times[i].first, times[i].second);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool thread = false;
    bool stack = false;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--thread") == 0)
            thread = true;
        else if (std::strcmp(argv[i], "--stack") == 0)
            stack = true;
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: equaliser_placement [--thread] [--stack] [--rounds N]\n");
            return 2;
        }
    }
    Sweep("main thread", stack, rounds);
    if (thread) std::thread([&] { Sweep("own thread", stack, rounds); }).join();
    return 0;
}
