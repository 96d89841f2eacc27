/*
 * Holds the one shared settings object and restores its defaults.
 */
#include "core/config.h"

namespace mardun {

TConfig Config;

void ResetConfig() {
    Config = TConfig{};
}

}  // namespace mardun
