#include "vek_helper/HelperService.h"

#include <cstdint>
#include <utility>

#include "Quellis/protocol/HelperCoding.h"
#include "Quellis/protocol/HelperInfo.h"

namespace vek {

HelperService::HelperService(FanController& controller, MainQueue& mainQueue)
    : controller_(controller), mainQueue_(mainQueue) {}

void HelperService::hello(std::function<void(std::string version)> reply) { reply(std::string(HelperInfo::version)); }

void HelperService::apply(std::string data, std::function<void(std::optional<std::string> error)> reply) {
    // The work holds the controller, never this service: the connection and its
    // service may be gone by the time the main queue gets to it.
    asio::post(mainQueue_, [&controller = controller_, data = std::move(data), reply = std::move(reply)] {
        std::vector<FanTarget> targets;
        try {
            targets = HelperCoding::decodeTargets(data);
        } catch (const DecodeError&) {
            // Not a list of targets: nothing changes, not even the heartbeat.
            reply(std::string("bad"));
            return;
        }
        // No machine has that many fans: a list this long would only keep the
        // main queue busy. Refused like an undecodable one, before any fan is touched.
        if (static_cast<std::int64_t>(targets.size()) > controller.fanCount() * maxTargetsPerFan) {
            reply(std::string("bad"));
            return;
        }
        reply(controller.apply(targets));
    });
}

void HelperService::status(std::function<void(std::string data)> reply) {
    asio::post(mainQueue_, [&controller = controller_, reply = std::move(reply)] {
        controller.heartbeat();
        std::string data;
        try {
            data = HelperCoding::encodeStatus(controller.status());
        } catch (const EncodeError&) {
            data.clear();
        }
        reply(std::move(data));
    });
}

void HelperService::releaseAll(std::function<void()> reply) {
    asio::post(mainQueue_, [&controller = controller_, reply = std::move(reply)] {
        controller.releaseAll(ReleaseReason::appRequest);
        reply();
    });
}

}  // namespace vek
