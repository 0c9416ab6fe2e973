// A client of the helper for end-to-end tests: one connection, commands from
// standard input, one line per reply on standard output.
//
//   hello           -> "hello <version>"
//   apply <json>    -> "apply ok" (no error code) or "apply <code>"
//   status          -> "status <json>"
//   release         -> "release ok"
//   rawapply <json>  -> the same apply on a connection of its own that skips the
//                      check of the helper's user: "apply ok", "apply <code>"
//                      or "error <why>"
//   spawn <program> [<argument>...]
//                   -> starts the program (words split at blanks) as the application
//                      starts programs: fork and exec, nothing closed on
//                      purpose, so that it holds whatever does not close on
//                      exec; "spawn <pid>"
//   half            -> on a second connection of its own, after the helper's
//                      ready frame, half of a frame: "half sent"
//   halfstate       -> whether the helper has closed that connection yet:
//                      "half open" or "half closed"
//   any failure     -> "error <why>"
// The connection closes when standard input ends.
//
// Like the application, it makes itself non-dumpable first, which the helper
// requires of its clients; "--stay-dumpable" leaves that out.

#include <poll.h>
#include <unistd.h>

#include <asio.hpp>
#include <future>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Quellis/protocol/FanHelperProtocol.h"
#include "Quellis/protocol/HelperInfo.h"
#include "Quellis/support/SystemPaths.h"
#include "platform/security/HardenedRuntime.h"
#include "platform/xpc/Connection.h"
#include "platform/xpc/ServiceSocket.h"

namespace {

std::string text(const xpc::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A second connection, on which a frame that announces 100 bytes sent only 2 of them.
class HalfFrame {
public:
    std::string send() {
        socket_.close();
        asio::error_code error;
        socket_.connect(xpc::servicePath(SystemPaths::root(), HelperInfo::machService).string(), error);
        if (error) return "error " + error.message();
        // The helper's ready frame first: nothing written before it counts.
        std::uint8_t ready[13] = {};
        asio::read(socket_, asio::buffer(ready), error);
        if (error || ready[4] != 4) return "error no ready frame";
        const std::uint8_t half[] = {0, 0, 0, 100, 1, 0};
        asio::write(socket_, asio::buffer(half), error);
        if (error) return "error " + error.message();
        return "half sent";
    }

    std::string state() {
        if (!socket_.is_open()) return "error no half frame";
        pollfd entry{socket_.native_handle(), POLLIN, 0};
        if (::poll(&entry, 1, 0) <= 0) return "half open";
        std::uint8_t byte = 0;
        asio::error_code error;
        socket_.read_some(asio::buffer(&byte, 1), error);
        return error == asio::error::eof || error == asio::error::connection_reset ? "half closed" : "half open";
    }

private:
    asio::io_context io_;
    asio::local::stream_protocol::socket socket_{io_};
};

// One apply on a connection of its own that skips the check of the helper's
// user, as code injected into the client could: waits for the ready frame (2 s
// at most), sends the call and reads its answer.
std::string rawApply(const std::string& targets) {
    asio::io_context io;
    asio::local::stream_protocol::socket socket(io);
    asio::error_code error;
    socket.connect(xpc::servicePath(SystemPaths::root(), HelperInfo::machService).string(), error);
    if (error) return "error " + error.message();
    xpc::FrameDecoder decoder;
    auto nextFrame = [&](xpc::Frame& frame, int timeout) {
        for (;;) {
            if (decoder.next(frame) == xpc::FrameDecoder::Status::frame) return true;
            pollfd entry{socket.native_handle(), POLLIN, 0};
            if (::poll(&entry, 1, timeout) <= 0) return false;
            std::uint8_t buffer[4096];
            const std::size_t count = socket.read_some(asio::buffer(buffer), error);
            if (error) return false;
            decoder.append(std::span(buffer, count));
        }
    };
    xpc::Frame frame;
    if (nextFrame(frame, 2000) && frame.kind != xpc::Frame::Kind::ready) return "error no ready frame";
    if (error) return "error closed";
    const auto call = xpc::encode(
        xpc::Frame::call(1, std::string(FanHelperProtocol::applySelector), xpc::Bytes(targets.begin(), targets.end())));
    asio::write(socket, asio::buffer(*call), error);
    if (error || !nextFrame(frame, 15000) || frame.kind != xpc::Frame::Kind::reply) return "error closed";
    return frame.payload ? "apply " + text(*frame.payload) : "apply ok";
}

std::string spawn(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream split(line);
    for (std::string word; split >> word;) words.push_back(word);
    if (words.empty()) return "error spawn needs a program";
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return "error cannot fork";
    if (child == 0) {
        // Its own process group, so that signals meant for this client miss it.
        ::setpgid(0, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return "spawn " + std::to_string(child);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string_view(argv[1]) != "--stay-dumpable") {
        if (const auto failure = security::enableHardenedRuntime()) {
            std::cout << "error " << *failure << std::endl;
            return 1;
        }
    }
    asio::io_context loop;
    auto work = asio::make_work_guard(loop);
    std::thread thread([&] { loop.run(); });

    auto connection =
        xpc::Connection::create(loop.get_executor(), xpc::servicePath(SystemPaths::root(), HelperInfo::machService));
    connection->setInvalidationHandler([](const xpc::Error&) {});
    connection->resume();

    HalfFrame halfFrame;
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto blank = line.find(' ');
        const std::string command = line.substr(0, blank);
        const std::string argument = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (command == "half" || command == "halfstate") {
            std::cout << (command == "half" ? halfFrame.send() : halfFrame.state()) << std::endl;
            continue;
        }
        if (command == "rawapply") {
            std::cout << rawApply(argument) << std::endl;
            continue;
        }
        if (command == "spawn") {
            std::cout << spawn(argument) << std::endl;
            continue;
        }
        std::string_view operation;
        if (command == "hello")
            operation = FanHelperProtocol::helloSelector;
        else if (command == "apply")
            operation = FanHelperProtocol::applySelector;
        else if (command == "status")
            operation = FanHelperProtocol::statusSelector;
        else if (command == "release")
            operation = FanHelperProtocol::releaseAllSelector;
        else {
            std::cout << "error unknown command " << command << std::endl;
            continue;
        }

        std::promise<std::string> answer;
        connection->send(
            std::string(operation), xpc::Bytes(argument.begin(), argument.end()),
            [&](std::optional<xpc::Bytes> reply) {
                if (command == "apply")
                    answer.set_value(reply ? "apply " + text(*reply) : "apply ok");
                else if (command == "release")
                    answer.set_value("release ok");
                else
                    answer.set_value(command + " " + (reply ? text(*reply) : ""));
            },
            [&](const xpc::Error& error) { answer.set_value("error " + error.description); });
        std::cout << answer.get_future().get() << std::endl;
    }

    // The socket closes at the latest when the process ends.
    connection->invalidate();
    work.reset();
    loop.stop();
    thread.join();
    return 0;
}
