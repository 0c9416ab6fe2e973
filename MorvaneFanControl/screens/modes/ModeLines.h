#pragma once
// The lines the command-line modes print on standard output, one message a
// line, with printf number formats.
#include <cstdint>
#include <string>

namespace morvane::ModeLines {

// Times per round, in milliseconds.
struct Timing {
    double cpu = 0;
    double wall = 0;
};

std::string noSmc();
std::string reads(Timing round, std::int64_t sensors);
std::string readsParts(Timing hid, Timing smcWithFans);

// A measured view: per round without drawing into the bitmap, and with it.
struct Refresh {
    double update = 0;
    double drawn = 0;
};
std::string overview(Refresh overview);
std::string chart(Refresh chart, double unchangedUpdate);

std::string shotNotRendered(const std::string& shot, const std::string& code);
std::string shotNotWritten(const std::string& shot, const std::string& code);
std::string snapshotsSummary(std::size_t languages, std::size_t themes, std::uint64_t bytes);

// Writes one line to standard output and flushes it.
void print(const std::string& line);

}  // namespace morvane::ModeLines
