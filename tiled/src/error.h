// How the bridge fails: one exception type carrying the public error code
// and the sentence for the user, thrown wherever a step fails and turned
// into an fmp_tiled_error at the C interface.
#pragma once

#include <stdexcept>
#include <string>

#include "fmp_tiled.h"

namespace fmp::tiled {

class Error : public std::runtime_error {
  public:
    // `refuses_the_map`: the map as a whole cannot be carried over (its
    // orientation, its tile sizes), which makes whatever was warned of on
    // the way beside the point.
    Error(int code, const std::string &text, bool refuses_the_map = false)
        : std::runtime_error(text), code_(code), refuses_the_map_(refuses_the_map) {}
    int code() const { return code_; }  // FMP_TILED_ERR_*
    bool refuses_the_map() const { return refuses_the_map_; }

  private:
    int code_;
    bool refuses_the_map_;
};

}  // namespace fmp::tiled
