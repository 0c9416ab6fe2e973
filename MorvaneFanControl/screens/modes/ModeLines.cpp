/*
 * Composes the fixed Polish lines the benchmark and screenshot modes print. Timings are formatted
 * with printf conversions through CFormat::text, the screenshot lines by plain concatenation, and
 * print writes each line to standard output.
 */
#include "MorvaneFanControl/screens/modes/ModeLines.h"

#include <cstdio>

#include "Quellis/support/CFormat.h"

namespace morvane::ModeLines {

std::string noSmc() { return "Odczyt czujników: brak dostępu do SMC"; }

std::string reads(Timing round, std::int64_t sensors) {
    // The count is narrowed to int to match the %d conversion.
    return CFormat::text("Odczyt czujników: %.2f ms CPU (%.2f ms zegara) na odczyt, %d czujników", round.cpu,
                         round.wall, static_cast<int>(sensors));
}

std::string readsParts(Timing hid, Timing smcWithFans) {
    return CFormat::text(
        "  w tym HID: %.2f ms CPU (%.2f ms zegara); sam SMC z wentylatorami: %.2f ms CPU (%.2f ms zegara)", hid.cpu,
        hid.wall, smcWithFans.cpu, smcWithFans.wall);
}

std::string overview(Refresh overview) {
    return CFormat::text("Odświeżenie Przeglądu (600 punktów historii): %.1f ms CPU, z narysowaniem do bitmapy %.1f ms",
                         overview.update, overview.drawn);
}

std::string chart(Refresh chart, double unchangedUpdate) {
    return CFormat::text("  sam wykres: %.1f ms (z bitmapą %.1f ms); bez nowych danych: %.1f ms", chart.update,
                         chart.drawn, unchangedUpdate);
}

std::string shotNotRendered(const std::string& shot, const std::string& code) {
    // Shot and code are joined by a hyphen, so "a" and "b" read "a-b".
    return "Zrzut " + shot + "-" + code + ": nie udało się";
}

std::string shotNotWritten(const std::string& shot, const std::string& code) {
    return "Zrzut " + shot + "-" + code + ": nie udało się zapisać";
}

std::string snapshotsSummary(std::size_t languages, std::size_t themes, std::uint64_t bytes) {
    // Bytes are shown in whole kilobytes, rounded down: 1536 bytes give 1 KB.
    return "Zrzuty: " + std::to_string(languages) + " języków i " + std::to_string(themes) + " motywów, " +
           std::to_string(bytes / 1024) + " KB";
}

void print(const std::string& line) {
    // Written by length, so the text goes out byte for byte without format processing; the flush
    // makes each line appear at once even when output is piped.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace morvane::ModeLines
