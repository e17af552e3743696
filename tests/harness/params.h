// Names of parameterised test cases, made from the parameter as GoogleTest
// prints it, so that a case's name and the "GetParam() = ..." that ctest
// shows beside it say the same.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace harness {

// `printed` as a test name: each run of characters other than letters and
// digits becomes one '_', none at either end ("32 bits, red high" gives
// 32_bits_red_high).
std::string NameOf(const std::string &printed);

// The fourth argument of INSTANTIATE_TEST_SUITE_P for a parameter type with
// a PrintTo (or operator<<) that tells the cases apart in a few words.
struct ParamName {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T> &info) const {
        return NameOf(::testing::PrintToString(info.param));
    }
};

}  // namespace harness
