// simmac, the simulated Mac.
//   simmac serve [--root DIR] --machine NAME|FILE [--clock wall|manual] [--tick SECONDS] [--sleep-timeout SECONDS]
//   simmac ctl [--root DIR] [--timeout SECONDS] COMMAND [ARGUMENT...]

#include <charconv>
#include <cmath>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "platform/events/EventStream.h"
#include "platform/iokit/MachineSockets.h"
#include "simmac/Controller.h"
#include "simmac/Machine.h"
#include "simmac/Server.h"

namespace {

// Status 1 when the machine reports failure or an exception escapes, 2 for bad arguments, 3 when
// no machine answers ctl.
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;
constexpr int exitNoMachine = 3;

const char* const usage =
    "usage: simmac serve [--root DIR] --machine NAME|FILE [--clock wall|manual] [--tick SECONDS] [--sleep-timeout "
    "SECONDS]\n"
    "       simmac ctl [--root DIR] [--timeout SECONDS] COMMAND [ARGUMENT...]\n";

// Thrown during argument parsing and caught in main, which prints the message followed by the
// usage text.
struct UsageError {
    std::string message;
};

// Seconds from 1 ms to a day: shorter ones would round to a zero-length timer,
// which spins, or to a zero socket timeout, which waits for ever.
std::optional<double> seconds(const std::string& text) {
    double value = 0;
    // from_chars must consume the whole text, so "1s" or " 1" are rejected.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0.001 ||
        value > 86400) {
        return std::nullopt;
    }
    return value;
}

// Rounds to the nearest millisecond: 0.0015 seconds gives 2 ms.
std::chrono::milliseconds milliseconds(double seconds) {
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(seconds * 1000)));
}

// Takes "--name VALUE" off the front of args when it is there.
bool option(std::vector<std::string>& args, std::size_t& i, const char* name, std::string& value) {
    // Precondition: i < args.size(). On a match, i moves past both the name and its value.
    if (args[i] != name) return false;
    // A name with nothing after it is a usage error, not an empty value.
    if (i + 1 >= args.size()) throw UsageError{std::string(name) + " needs a value"};
    value = args[i + 1];
    i += 2;
    return true;
}

int serve(std::vector<std::string> args) {
    std::filesystem::path root = iokit::wire::machineRoot();
    // Defaults are a wall clock ticking every second and a 30-second sleep timeout.
    std::string machineName, clock = "wall", tick = "1", sleepTimeout = "30", value;
    // Each pass consumes two arguments or throws, so the loop always ends.
    for (std::size_t i = 0; i < args.size();) {
        if (option(args, i, "--root", value))
            root = value;
        else if (option(args, i, "--machine", value))
            machineName = value;
        else if (option(args, i, "--clock", value))
            clock = value;
        else if (option(args, i, "--tick", value))
            tick = value;
        else if (option(args, i, "--sleep-timeout", value))
            sleepTimeout = value;
        else
            throw UsageError{"unknown argument \"" + args[i] + "\""};
    }
    if (machineName.empty()) throw UsageError{"--machine is missing"};
    if (clock != "wall" && clock != "manual") throw UsageError{"--clock is wall or manual"};
    const auto tickSeconds = seconds(tick);
    const auto timeoutSeconds = seconds(sleepTimeout);
    // Both values are checked before any machine or server is built, so bad input starts nothing.
    if (!tickSeconds || !timeoutSeconds)
        throw UsageError{"--tick and --sleep-timeout take seconds from 0.001 to 86400"};

    // With SIGPIPE ignored, writing to a closed client socket fails with an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    simmac::Machine machine(simmac::MachineTable::named(machineName));
    asio::io_context io;
    simmac::Server::Options options;
    options.root = root;
    // The manual clock leaves tick empty; the wall clock uses the converted tick seconds.
    if (clock == "manual")
        options.tick.reset();
    else
        options.tick = milliseconds(*tickSeconds);
    options.sleepTimeout = milliseconds(*timeoutSeconds);
    simmac::Server server(io, machine, options);

    asio::signal_set signals(io, SIGTERM, SIGINT);
    // A cancelled wait reports an error and is ignored; on SIGTERM or SIGINT the server stops and
    // io.stop makes io.run return.
    signals.async_wait([&](asio::error_code error, int signal) {
        if (error) return;
        std::cerr << "simmac: " << (signal == SIGTERM ? "SIGTERM" : "SIGINT") << ", stopping\n";
        server.stop();
        io.stop();
    });
    server.start();
    const auto& table = machine.table();
    std::cerr << "simmac: serving " << table.name << " (" << table.model << ", " << table.processor << ", macOS "
              << table.osVersion << ") at " << root.string() << "\n";
    io.run();
    // Runs however io.run returned, so the server is stopped on every way out of the loop.
    server.stop();
    std::cerr << "simmac: stopped\n";
    return 0;
}

int control(std::vector<std::string> args) {
    std::filesystem::path root = iokit::wire::machineRoot();
    std::string timeout = "120", value;
    std::size_t i = 0;
    // Only leading words that start with "--" are options; from the first other word on,
    // everything belongs to the command, including later "--" words.
    while (i < args.size() && args[i].starts_with("--")) {
        if (option(args, i, "--root", value))
            root = value;
        else if (option(args, i, "--timeout", value))
            timeout = value;
        else
            throw UsageError{"unknown argument \"" + args[i] + "\""};
    }
    const auto timeoutSeconds = seconds(timeout);
    if (!timeoutSeconds) throw UsageError{"--timeout takes seconds from 0.001 to 86400"};
    const std::vector<std::string> command(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    // With no command, both usages are printed and the status is 2.
    if (command.empty()) {
        std::cerr << usage << simmac::controlUsage();
        return exitUsage;
    }

    const auto socket = iokit::wire::socketFolder(root) / iokit::wire::eventsSocket;
    auto stream = events::EventStream::connect(socket);
    if (!stream) {
        std::cerr << "simmac ctl: no machine answers at " << socket.string() << "\n";
        return exitNoMachine;
    }
    std::optional<Json> reply;
    stream->send({{"op", "ctl"}, {"args", command}});
    // The handler keeps a message only if it has "ok", and the predicate ends the wait on that
    // same message; after the timeout, reply stays empty.
    stream->waitFor(
        [&](const Json& message) {
            if (message.contains("ok")) reply = message;
        },
        [](const Json& message) { return message.contains("ok"); }, milliseconds(*timeoutSeconds));
    if (!reply) {
        std::cerr << "simmac ctl: the machine gave no answer\n";
        return exitNoMachine;
    }
    // When "ok" is true the reply's text goes to stdout with status 0; when false its error goes
    // to stderr, or "failed" if there is none, with status 1.
    if (reply->value("ok", false)) {
        std::cout << reply->value("text", "") << "\n";
        return 0;
    }
    std::cerr << "simmac ctl: " << reply->value("error", "failed") << "\n";
    return exitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    // argv[0], the program path, is skipped.
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (!args.empty() && args[0] == "serve") return serve({args.begin() + 1, args.end()});
        if (!args.empty() && args[0] == "ctl") return control({args.begin() + 1, args.end()});
        // Help goes to stdout with status 0; any other first word prints usage to stderr with
        // status 2.
        if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
            std::cout << usage << simmac::controlUsage();
            return 0;
        }
        std::cerr << usage;
        return exitUsage;
    } catch (const UsageError& error) {
        std::cerr << "simmac: " << error.message << "\n" << usage;
        return exitUsage;
    } catch (const std::exception& error) {
        std::cerr << "simmac: " << error.what() << "\n";
        return exitFailed;
    }
}
