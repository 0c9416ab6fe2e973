#pragma once
// What the report tests share: a telemetry recorder that uploads nothing, a
// bundle and machine of their own, and a private helper log.

#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <string>

#include "MorvaneFanControl/core/report/Reporter.h"
#include "MorvaneFanControl/core/services/Telemetry.h"

namespace morvane {

struct ReportFixture {
    ReportFixture() {
        Telemetry::Options options;
        options.endpoint = QUrl("http://127.0.0.1:9/never");
        telemetry = std::make_unique<Telemetry>(std::move(options));
        context.telemetry = telemetry.get();
        context.bundle = [this] { return BundleInfo(bundle); };
        context.machine = [] { return MachineInfo{"Mac15,6", "Apple M3 Pro", "14.5"}; };
        context.helperLog = (folder.path() + "/helper.log").toStdString();
    }

    void writeLog(const std::string& text) const { std::ofstream(context.helperLog, std::ios::binary) << text; }

    // The recent events of one type.
    std::vector<Json> events(const std::string& type) const {
        std::vector<Json> found;
        for (const auto& record : telemetry->recentEvents()) {
            if (record["type"] == type) found.push_back(record);
        }
        return found;
    }

    QTemporaryDir folder;
    Json bundle = {{"CFBundleShortVersionString", "1.4.0"}, {"CFBundleVersion", "57"}, {"VEKCommit", "abc123"}};
    std::unique_ptr<Telemetry> telemetry;
    Reporter::Context context;
};

}  // namespace morvane
