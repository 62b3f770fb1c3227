#pragma once
// Timing lines of the atlas maps and the atlas-aware filters: an opening
// line, then a closing line with the seconds elapsed on a steady clock, both
// on standard output and flushed.

#include <chrono>
#include <iostream>
#include <string>

namespace omb {

class TimedStep {
public:
    // Starts the clock without printing.
    TimedStep() : start_(std::chrono::steady_clock::now()) {}
    // Prints the opening line, then starts the clock.
    explicit TimedStep(const std::string& opening)
    {
        std::cout << opening << std::endl;
        start_ = std::chrono::steady_clock::now();
    }
    // Seconds since the start, never below 0.
    double seconds() const
    {
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        return s > 0.0 ? s : 0.0;
    }
    void restart() { start_ = std::chrono::steady_clock::now(); }
    // Prints "<prefix><seconds><suffix>" as a line.
    void close(const std::string& prefix, const std::string& suffix = " sec.") const
    {
        std::cout << prefix << seconds() << suffix << std::endl;
    }

private:
    std::chrono::steady_clock::time_point start_;
};

} // namespace omb
