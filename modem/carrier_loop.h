// A second-order carrier loop ahead of an equaliser: it takes the residual frequency and phase
// drift off a burst's samples (3600/s) as they enter the equaliser's window, steered by the
// phase of each equalised symbol against its reference. Phase in radians, frequency in radians
// per sample; the frequency gain is a quarter of the phase gain's square. Capture thread only.
#pragma once

#include "modem/complex_sample.h"

namespace kavrik::modem {

class CarrierLoop {
public:
    explicit CarrierLoop(float gain) : gain_(gain) {}

    // Back to no correction, nothing corrected yet.
    void Reset();
    // Corrects source samples from where the last call stopped up to (not including) `upTo`
    // into destination, the phase running on and kept within (-pi, pi].
    void Correct(const Cf* source, Cf* destination, int upTo);
    // Moves the loop by the phase of an output y against its reference (positive: y leads).
    void Steer(Cf y, Cf reference);

private:
    float gain_;
    float phase_ = 0.0f;
    float frequency_ = 0.0f;
    int corrected_ = 0;  // how far the corrected copy reaches
};

}  // namespace kavrik::modem
