#include "bus/zvnt_api.h"
#include "resources/resource_ids.h"
#include <nlohmann/json.hpp>
