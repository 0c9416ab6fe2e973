// What a hostile web service costs the application, with the real limits:
// the updater and the reporter of the application in this process, against
// the local web service. For each case it prints the peak resident memory
// above the start (the kernel's high water mark, set back before each), the
// process's CPU time, the wall time until the request ended, and how it
// ended: an endless and a huge report answer, a gzip manifest, download and
// report answer that inflate to 2 GiB, answers that trickle one byte a second
// (a check, a download, a report, side by side), and a manifest of build 101
// whose archive holds a validly signed build 50. It measures; nothing is
// asserted.
//
//   build/default/benchmarks/bench_hostile_service

#include <time.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "MorvaneFanControl/core/report/Reporter.h"
#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/support/BundleInfo.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "benchmarks/lib/MemoryUse.h"
#include "tests/core/update/SignedBundles.h"
#include "tests/core/update/ZipWriter.h"
#include "tests/e2e/support/LocalWebService.h"
#include "tests/support/Gzip.h"

namespace {

using namespace morvane;
using namespace morvane::updatetest;
using namespace morvane::memoryuse;
using Answer = LocalWebService::Answer;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

// The updater's endpoint path on the local service; each case scripts its answers there.
const std::string updatePath = "/api/fan-control/update";

// CPU time of all threads of this process, seconds and nanoseconds joined: 3 s and 500000000 ns
// give 3.5.
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs the event loop until done, looking every 20 ms, without spinning.
bool spin(const std::function<bool()>& done, std::chrono::seconds limit) {
    // The deadline is checked only on a tick of the 20 ms timer, so a case can outrun its limit by
    // up to one tick.
    const QDeadlineTimer deadline(limit);
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired()) loop.quit();
    });
    look.start(20);
    // A condition already true never enters the loop; the result is read again afterwards, so
    // false means the limit ran out first.
    if (!done()) loop.exec();
    return done();
}

// Default member initializers run before the constructor body, so rss, cpu and start are taken
// first and resetPeak then sets VmHWM back to about rss; the printed peak is growth during the
// case, e.g. rss 40 MB and VmHWM 1064 MB print +1024.0.
struct Measure {
    const char* name;
    double rss = statusMegabytes("VmRSS:");
    double cpu = cpuSeconds();
    Steady::time_point start = Steady::now();
    explicit Measure(const char* n) : name(n) { resetPeak(); }
    void print(const std::string& outcome) const {
        std::printf("%-34s peak +%7.1f MB  cpu %6.2f s  wall %6.1f s  %s\n", name, statusMegabytes("VmHWM:") - rss,
                    cpuSeconds() - cpu, std::chrono::duration<double>(Steady::now() - start).count(), outcome.c_str());
        std::fflush(stdout);
    }
};

// Lowercase hex SHA-256 of the bytes, written into the manifest so the downgrade archive's digest
// matches it.
std::string sha256(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A manifest for build N carries version "2.N": build 101 gives "2.101", one above runningBuild.
Json manifest(std::int64_t build, const std::string& url, const std::string& digest) {
    return {
        {"version", "2." + std::to_string(build)}, {"build", build}, {"sha", "abc"}, {"url", url}, {"sha256", digest}};
}

class Bench {
public:
    // One setup shared by every case: the reporter's address is this service's base plus
    // Reporter::path, and its helper log sits in the temporary folder.
    Bench() {
        Telemetry::Options options;
        options.endpoint = QUrl("http://127.0.0.1:9/never");
        telemetry = std::make_unique<Telemetry>(options);
        context.telemetry = telemetry.get();
        context.address = QUrl(QString::fromStdString(service.base() + std::string(Reporter::path)));
        context.helperLog = root() / "helper.log";
        fs::create_directories(privateFolder());
        // fs::permissions replaces the bits, leaving the private folder rwx for the owner and
        // nothing for group or others.
        fs::permissions(privateFolder(), fs::perms::owner_all);
    }

    fs::path root() const { return fs::path(folder.path().toStdString()); }
    fs::path privateFolder() const { return root() / "private"; }

    // The running build is 100, so any manifest of 101 counts as newer. Administrator runs are
    // always refused, detached starts report success without starting anything, and terminate only
    // bumps the counter checkAndInstall reads as "installed".
    Updater::Options updaterOptions() {
        Updater::Options o;
        o.endpoint = QUrl(QString::fromStdString(service.base() + updatePath));
        o.userDefaults = root() / "defaults.json";
        o.runningBuild = 100;
        o.language = [] { return std::string("en"); };
        o.telemetry = telemetry.get();
        o.privateFolder = privateFolder();
        o.runAdministrator = [](std::string_view) { return admin::Result{false, "refused"}; };
        o.startDetached = [](const std::string&, const std::vector<std::string>&) { return true; };
        o.terminate = [this] { ++terminated; };
        return o;
    }

    // A check that installs by itself, to its end.
    std::string checkAndInstall(Updater& updater, std::chrono::seconds limit = std::chrono::seconds(600)) {
        // Ends at the first of: terminate called, phase failed, or the limit; a limit reached with
        // neither yields "failed:" and the phase's current message.
        updater.check(false);
        spin([&] { return terminated > 0 || updater.phase().kind() == UpdatePhase::failed; }, limit);
        return terminated > 0 ? std::string("installed") : "failed: " + updater.phase().message();
    }

    std::string report(std::chrono::seconds limit = std::chrono::seconds(600)) {
        std::optional<Reporter::SendResult> result;
        Reporter::send(
            Reporter::Category::fans, "Loud", "", std::nullopt, "install-1",
            [&](Reporter::SendResult r) { result = std::move(r); }, context);
        // The callback fills result; if the limit passes before it runs, the case reports "no
        // end".
        spin([&] { return result.has_value(); }, limit);
        if (!result) return "no end";
        return result->ok() ? "sent " + result->id() : "failed: " + result->error()->text();
    }

    QTemporaryDir folder;
    LocalWebService service;
    // The Reporter context and updater options hold raw pointers to this Telemetry, so it must
    // outlive every Updater and send made here.
    std::unique_ptr<Telemetry> telemetry;
    Reporter::Context context;
    int terminated = 0;
};

}  // namespace

// Cases run one after another on one Bench, each scripting the service before its Measure is made,
// so script setup stays out of the figures.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    Bench bench;
    const std::string reportPath(Reporter::path);

    {
        auto endless = Answer::endless();
        endless.status = 201;
        bench.service.script(reportPath, {endless});
        Measure m("endless report answer");
        m.print(bench.report());
    }
    {
        // 1 << 30 bytes, 1 GiB of answer with a success status.
        auto huge = Answer::huge(std::size_t{1} << 30);
        huge.status = 201;
        bench.service.script(reportPath, {huge});
        Measure m("1 GiB report answer");
        m.print(bench.report());
    }

    // 2 MB of gzip that inflate to 2 GiB.
    const auto bomb = testsupport::gzip("{", std::size_t{2} << 30);
    // Size in decimal MB; 2 << 30 bytes is 2048 MiB once inflated.
    std::printf("(gzip bomb: %.1f MB, inflating to 2048 MB)\n", static_cast<double>(bomb.size()) / 1e6);
    // One gzip answer reused for the manifest, the download and the report, each marked
    // gzip-encoded.
    auto compressed = Answer{200, bomb};
    compressed.headers = {{"Content-Encoding", "gzip"}};
    {
        bench.service.script(updatePath, {compressed});
        Updater updater(bench.updaterOptions());
        Measure m("gzip manifest");
        updater.check(true);
        // Waits only for the phase to leave checking; a phase other than failed is printed as its
        // number.
        spin([&] { return updater.phase() != UpdatePhase::checking; }, std::chrono::seconds(600));
        m.print(updater.phase().kind() == UpdatePhase::failed ? "failed: " + updater.phase().message()
                                                              : "phase " + std::to_string(updater.phase().kind()));
    }
    {
        // The manifest answers at once and points at /bomb.zip, where the gzip answer waits.
        bench.service.script(updatePath,
                             {{200, manifest(101, bench.service.base() + "/bomb.zip", std::string(64, '0')).dump()}});
        bench.service.script("/bomb.zip", {compressed});
        Updater updater(bench.updaterOptions());
        Measure m("gzip download");
        m.print(bench.checkAndInstall(updater));
    }
    {
        auto report = compressed;
        report.status = 201;
        bench.service.script(reportPath, {report});
        Measure m("gzip report answer");
        m.print(bench.report());
    }

    // One byte a second, a check, a download and a report side by side.
    {
        const auto every = std::chrono::milliseconds(1000);
        bench.service.script(updatePath, {Answer::trickle(every)});
        auto trickle = Answer::trickle(every);
        trickle.status = 201;
        bench.service.script(reportPath, {trickle});
        Updater checker(bench.updaterOptions());
        Measure m("trickle: check, download, report");
        checker.check(true);
        std::optional<Reporter::SendResult> reported;
        Reporter::send(
            Reporter::Category::fans, "Loud", "", std::nullopt, "install-1",
            [&](Reporter::SendResult r) { reported = std::move(r); }, bench.context);
        // The download: a manifest that answers at once, an archive that trickles.
        LocalWebService second;
        second.script(updatePath, {{200, manifest(101, second.base() + "/slow.zip", std::string(64, '0')).dump()}});
        second.script("/slow.zip", {Answer::trickle(every)});
        auto options = bench.updaterOptions();
        options.endpoint = QUrl(QString::fromStdString(second.base() + updatePath));
        Updater downloader(options);
        downloader.check(false);
        // Each end time is set once, the first time spin sees its condition, so times are exact to
        // a 20 ms tick; one never reached prints as -1.
        std::optional<double> checkEnd, downloadEnd, reportEnd;
        const auto seconds = [&] { return std::chrono::duration<double>(Steady::now() - m.start).count(); };
        spin(
            [&] {
                // The check ends on any phase but checking, the download only on failed, the
                // report once its callback has run.
                if (!checkEnd && checker.phase() != UpdatePhase::checking) checkEnd = seconds();
                if (!downloadEnd && downloader.phase().kind() == UpdatePhase::failed) downloadEnd = seconds();
                if (!reportEnd && reported) reportEnd = seconds();
                return checkEnd && downloadEnd && reportEnd;
            },
            std::chrono::seconds(600));
        m.print("check " + std::to_string(checkEnd.value_or(-1)) + " s (" + checker.phase().message() + "), download " +
                std::to_string(downloadEnd.value_or(-1)) + " s (" + downloader.phase().message() + "), report " +
                std::to_string(reportEnd.value_or(-1)) + " s");
    }

    // A downgrade: the manifest says 101, the archive holds a signed 50.
    {
        const auto bundle = signedBundle(bench.root() / "Applications", 100, developmentIdentity);
        const auto old = signedBundle(bench.root() / "made-50", 50, developmentIdentity);
        const auto zip = bench.root() / "old.zip";
        {
            ZipWriter writer(zip);
            writer.tree(old, "Morvane Fan Control.app");
        }
        const auto archive = readAll(zip);
        // The manifest carries the real digest of the archive, so the download's digest matches
        // and the archive's contents decide the outcome.
        bench.service.script(updatePath,
                             {{200, manifest(101, bench.service.base() + "/old.zip", sha256(archive)).dump()}});
        bench.service.script("/old.zip", {{200, archive}});
        auto options = bench.updaterOptions();
        options.bundle = bundle;
        const auto requirement = strongRequirement(developmentIdentity);
        // The requirement is copied into the lambda, so it stays valid after this scope.
        options.requirement = [requirement] { return requirement; };
        // The running bundle's Info.plist bytes before the update, compared byte for byte
        // afterwards.
        const auto before = readAll(bundle / "Contents/Info.plist");
        Updater updater(options);
        Measure m("downgrade 101 -> signed 50");
        const auto outcome = bench.checkAndInstall(updater);
        // The bundle counts as whole only if all three hold: same Info.plist bytes, build still
        // 100, and the signature check against the requirement passing.
        const bool whole = readAll(bundle / "Contents/Info.plist") == before &&
                           BundleInfo::read(bundle / "Contents/Info.plist").build() == 100 &&
                           CodeIdentity::check(bundle, requirement.text);
        m.print(outcome + (whole ? "; running bundle 100 whole and valid" : "; BUNDLE CHANGED"));
    }
    return 0;
}
