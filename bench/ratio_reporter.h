// A console reporter that also remembers each benchmark's CPU time per
// iteration, so that a benchmark program can print how each measured call
// compares with the reference measured in the same run.  CPU time, not wall
// time: on a shared machine the wall clock also counts other programs.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// One comparison: `name` takes `ratio` times as long as `reference`, and the
// goal is low <= ratio <= high (high 0: no goal).  For print_counters,
// `reference` names a counter of `name` and the goal bounds its value.
struct Comparison {
    std::string name, reference;
    double high = 0, low = 0;
};

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            // With repetitions, the median stands for the benchmark.
            const std::string name = run.run_name.str();
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration && seconds_.count(name) && median_seen_[name])
                continue;
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            seconds_[name] = run.cpu_accumulated_time / double(run.iterations);
            const auto items = run.counters.find("items_per_second");
            if (items != run.counters.end() && items->second.value > 0)
                per_item_[name] = 1 / items->second.value;
            for (const auto &[counter, value] : run.counters) counters_[name][counter] = value;
            if (median) median_seen_[name] = true;
        }
    }

    // Prints "name  time  ratio x reference  goal" for each pair measured.
    // Returns how many goals were missed.
    int print_ratios(const std::vector<Comparison> &pairs) const {
        int missed = 0;
        std::printf("\n%-34s %12s   %-44s %s\n", "call (CPU time)", "time/iter",
                    "ratio to the reference", "goal");
        for (const Comparison &c : pairs) {
            const auto a = seconds_.find(c.name), b = seconds_.find(c.reference);
            if (a == seconds_.end() || b == seconds_.end()) continue;
            const double ratio = a->second / b->second;
            std::printf("%-34s %9.1f us   %6.2f x %-35s", c.name.c_str(), a->second * 1e6, ratio,
                        c.reference.c_str());
            if (c.high > 0) {
                const bool met = ratio >= c.low && ratio <= c.high;
                missed += !met;
                if (c.low > 0)
                    std::printf(" %.2f to %.2f: %s", c.low, c.high, met ? "met" : "MISSED");
                else
                    std::printf(" at most %.2f: %s", c.high, met ? "met" : "MISSED");
            }
            std::printf("\n");
        }
        return missed;
    }

    // Prints counter `reference` of benchmark `name` for each comparison,
    // with its goal.  Returns how many goals were missed.
    int print_counters(const std::vector<Comparison> &counters) const {
        int missed = 0;
        std::printf("\n%-34s %-12s %8s   %s\n", "call", "counter", "value", "goal");
        for (const Comparison &c : counters) {
            const auto run = counters_.find(c.name);
            if (run == counters_.end() || !run->second.count(c.reference)) continue;
            const double value = run->second.at(c.reference);
            const bool met = value >= c.low && value <= c.high;
            missed += !met;
            std::printf("%-34s %-12s %8.2f   %.2f to %.2f: %s\n", c.name.c_str(),
                        c.reference.c_str(), value, c.low, c.high, met ? "met" : "MISSED");
        }
        return missed;
    }

    // Prints the CPU time per item (pixel, cell, ...) of each named benchmark
    // that counts items.
    void print_per_item(const std::vector<std::string> &names, const char *item) const {
        std::printf("\n%-34s %12s\n", "call", (std::string("ns/") + item).c_str());
        for (const std::string &name : names)
            if (const auto it = per_item_.find(name); it != per_item_.end())
                std::printf("%-34s %12.2f\n", name.c_str(), it->second * 1e9);
    }

  private:
    std::map<std::string, double> seconds_, per_item_;
    std::map<std::string, std::map<std::string, double>> counters_;
    std::map<std::string, bool> median_seen_;
};
