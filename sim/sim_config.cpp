#include "sim_config.h"

namespace zvntsim {

Memory factoryMemory() {
  return {{kBaudCodeAddress, kFactoryBaudCode}, {kResponseDelayAddress, kFactoryResponseDelay}};
}

SimConfig defaultConfig() {
  SimConfig config;
  config.ports[0] = {true, {{0, factoryMemory()}}};
  config.ports[1] = {true,
                     {{3, {{kBaudCodeAddress, 19}, {kResponseDelayAddress, 10}}},
                      {10, {{kBaudCodeAddress, 6}, {kResponseDelayAddress, 0}}}}};
  config.ports[2] = {true, {}};
  return config;
}

}  // namespace zvntsim
