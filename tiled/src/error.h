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
    Error(int code, const std::string &text) : std::runtime_error(text), code_(code) {}
    int code() const { return code_; }  // FMP_TILED_ERR_*

  private:
    int code_;
};

}  // namespace fmp::tiled
