// What the modem reports of a burst it acquires, in the units the texts print: the frequency
// error in hertz from 1440 Hz (the centre of the middle front end) and the count of preamble
// symbols that disagreed. Plain values; made on the capture thread, copied freely.
#pragma once

#include <array>

namespace kavrik::modem {

// Front-end channel centres against 1440 Hz: the mixers run at 1390, 1440 and 1490 Hz; the
// enhanced receiver's outer channels 3 and 4 lie at 1340 and 1540 Hz.
inline constexpr std::array<double, 5> kChannelCentreOffsetHz{-50.0, 0.0, 50.0, -100.0, 100.0};
inline constexpr int kPreambleSymbolsCompared = 127;  // the second copy of A

struct PreambleReport {
    int mode = 0;                   // 0..7
    int channel = 0;                // front-end channel 0..2 (0..4 in the enhanced receiver)
    double frequencyErrorHz = 0.0;  // burst carrier against 1440 Hz
    int errors = 0;                 // symbols of the second A the equaliser got wrong (0..127)
};

// The frequency error of a burst whose carrier offset was measured on `channel` in radians per
// 3600-Hz sample (a signal f Hz above the channel centre gives -2 pi f / 3600).
double FrequencyErrorHz(float offsetEstimate, int channel);

// The report of an acquisition with that offset and `agreement` symbols of the second A right.
PreambleReport MakePreambleReport(int mode, int channel, float offsetEstimate, int agreement);

}  // namespace kavrik::modem
