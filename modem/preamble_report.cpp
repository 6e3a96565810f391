#include "modem/preamble_report.h"

#include <cstddef>

#include "modem/sample_block.h"

namespace kavrik::modem {

double FrequencyErrorHz(float offsetEstimate, int channel) {
    // Radians per decimated sample times 3600 / (2 pi) Hz, as 7200 x 1/(4 pi): the product
    // every printed error was made with, to the last digit.
    constexpr double kQuarterTurnInverse = 0.07957747154594767;  // 1 / (4 pi)
    double hz = -(static_cast<double>(offsetEstimate) * kSampleRate * kQuarterTurnInverse);
    // The middle channel adds nothing: adding 0 would turn -0 into +0, and the text prints the sign.
    if (channel >= 0 && channel < static_cast<int>(kChannelCentreOffsetHz.size()) && channel != 1)
        hz += kChannelCentreOffsetHz[static_cast<std::size_t>(channel)];
    return hz;
}

PreambleReport MakePreambleReport(int mode, int channel, float offsetEstimate, int agreement) {
    return {mode, channel, FrequencyErrorHz(offsetEstimate, channel), kPreambleSymbolsCompared - agreement};
}

}  // namespace kavrik::modem
