#pragma once
// The four operations between the application and the helper. The helper
// implements them; the application's side forwards them over the connection.
// Every reply callback is called exactly once, by the side that serves the call.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class FanHelperProtocol {
public:
    // The operation names on the connection.
    static constexpr std::string_view helloSelector = "helloWithReply:";
    static constexpr std::string_view applySelector = "apply:reply:";
    static constexpr std::string_view statusSelector = "statusWithReply:";
    static constexpr std::string_view releaseAllSelector = "releaseAllWithReply:";
    static constexpr std::array<std::string_view, 4> selectors{helloSelector, applySelector, statusSelector,
                                                               releaseAllSelector};

    virtual ~FanHelperProtocol() = default;

    // The helper's HelperInfo::version.
    virtual void hello(std::function<void(std::string version)> reply) = 0;
    // data: the targets as HelperCoding::encodeTargets writes them. The reply is none
    // when every target was applied, else a short error code.
    virtual void apply(std::string data, std::function<void(std::optional<std::string> error)> reply) = 0;
    // The helper's HelperStatus as HelperCoding::encodeStatus writes it, or empty
    // data when it cannot be encoded. Counts as contact for the watchdog.
    virtual void status(std::function<void(std::string data)> reply) = 0;
    // Gives every fan back to macOS.
    virtual void releaseAll(std::function<void()> reply) = 0;
};
