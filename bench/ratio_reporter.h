// A console reporter that also remembers each benchmark's time per
// iteration, so that a benchmark program can print how each measured call
// compares with the reference measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            // With repetitions, the median stands for the benchmark.
            const std::string name = run.run_name.str();
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration && seconds_.count(name) && !median_seen_[name])
                continue;
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            seconds_[name] = run.real_accumulated_time / double(run.iterations);
            if (median) median_seen_[name] = true;
        }
    }

    // Prints "name  time  ratio x reference" for each pair measured.
    void print_ratios(const std::vector<std::pair<std::string, std::string>> &pairs) const {
        std::printf("\n%-40s %12s   %s\n", "call", "time/iter", "ratio to the reference");
        for (const auto &[name, reference] : pairs) {
            const auto a = seconds_.find(name), b = seconds_.find(reference);
            if (a == seconds_.end() || b == seconds_.end()) continue;
            std::printf("%-40s %9.1f us   %6.2f x %s\n", name.c_str(), a->second * 1e6,
                        a->second / b->second, reference.c_str());
        }
    }

  private:
    std::map<std::string, double> seconds_;
    std::map<std::string, bool> median_seen_;
};
