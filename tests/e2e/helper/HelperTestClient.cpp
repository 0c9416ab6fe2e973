// A client of the helper for end-to-end tests: one connection, commands from
// standard input, one line per reply on standard output.
//
//   hello           -> "hello <version>"
//   apply <json>    -> "apply ok" (no error code) or "apply <code>"
//   status          -> "status <json>"
//   release         -> "release ok"
//   any failure     -> "error <why>"
// The connection closes when standard input ends.

#include <asio.hpp>
#include <future>
#include <iostream>
#include <string>
#include <thread>

#include "Quellis/protocol/FanHelperProtocol.h"
#include "Quellis/protocol/HelperInfo.h"
#include "Quellis/support/SystemPaths.h"
#include "platform/xpc/Connection.h"
#include "platform/xpc/ServiceSocket.h"

namespace {

std::string text(const xpc::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

int main() {
    asio::io_context loop;
    auto work = asio::make_work_guard(loop);
    std::thread thread([&] { loop.run(); });

    auto connection = xpc::Connection::create(loop.get_executor(),
                                              xpc::servicePath(SystemPaths::root(), HelperInfo::machService));
    connection->setInvalidationHandler([](const xpc::Error&) {});
    connection->resume();

    std::string line;
    while (std::getline(std::cin, line)) {
        const auto blank = line.find(' ');
        const std::string command = line.substr(0, blank);
        const std::string argument = blank == std::string::npos ? "" : line.substr(blank + 1);
        std::string_view operation;
        if (command == "hello") operation = FanHelperProtocol::helloSelector;
        else if (command == "apply") operation = FanHelperProtocol::applySelector;
        else if (command == "status") operation = FanHelperProtocol::statusSelector;
        else if (command == "release") operation = FanHelperProtocol::releaseAllSelector;
        else {
            std::cout << "error unknown command " << command << std::endl;
            continue;
        }

        std::promise<std::string> answer;
        connection->send(
            std::string(operation), xpc::Bytes(argument.begin(), argument.end()),
            [&](std::optional<xpc::Bytes> reply) {
                if (command == "apply") answer.set_value(reply ? "apply " + text(*reply) : "apply ok");
                else if (command == "release") answer.set_value("release ok");
                else answer.set_value(command + " " + (reply ? text(*reply) : ""));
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
