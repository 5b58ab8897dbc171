#pragma once

namespace quillory {

// True only when the machine runs on battery and the system saves energy
// (UPower's OnBattery and the power-saver profile). False on any failure,
// including when there is no system bus.
bool energy_saver_active();

}  // namespace quillory
