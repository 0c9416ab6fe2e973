// What a broken or hostile web service costs the application in memory: the
// application's updater (its network, download, unpacking and signature
// check, as the application runs them) in this process, against the local
// web service, through every way of misbehaving: a huge and an endless
// manifest, a check that stalls, an endless download, a download that stalls
// or is cut off after the head, a zip bomb and an archive whose application
// is a link. For each it prints the peak resident memory (the kernel's high
// water mark, set back before each), how far that lies above the idle size,
// what is kept afterwards, the time and how the update ended. The limits are
// the real ones, but for the stall timeout (3 s instead of 30 s: memory does
// not grow while nothing arrives). It measures; nothing is asserted.
//
//   build/default/benchmarks/bench_update_memory

#include <zlib.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "MorvaneFanControl/core/update/Updater.h"
#include "benchmarks/lib/MemoryUse.h"
#include "tests/core/update/SignedBundles.h"
#include "tests/core/update/ZipWriter.h"
#include "tests/e2e/support/LocalWebService.h"

namespace {

using namespace morvane;
using namespace morvane::updatetest;
using namespace morvane::memoryuse;
using Answer = LocalWebService::Answer;
namespace fs = std::filesystem;

constexpr std::int64_t runningBuild = 100;
const std::string updatePath = "/api/fan-control/update";

void put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}
void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// A zip archive of count files of size zero bytes each below prefix, with
// honest sizes: one deflate stream, compressed once, stands for every file.
std::string zipBomb(const std::string& prefix, int count, std::uint32_t size) {
    const std::string zeros(1 << 20, '\0');
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string deflated;
    std::vector<unsigned char> out(1 << 16);
    std::uint32_t crc = 0;
    for (std::uint32_t done = 0; done < size; done += static_cast<std::uint32_t>(zeros.size())) {
        crc = static_cast<std::uint32_t>(
            crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size())));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = static_cast<uInt>(zeros.size());
        const int flush = done + zeros.size() >= size ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            deflated.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);

    // Local headers with their data, then the central directory.
    std::string archive;
    std::string directory;
    const auto header = [&](std::string& to, bool central, const std::string& name, std::uint32_t offset) {
        put32(to, central ? 0x02014b50 : 0x04034b50);
        if (central) put16(to, 0x031e);  // made on Unix
        put16(to, 20);                   // version needed
        put16(to, 0);                    // flags
        put16(to, 8);                    // deflated
        put16(to, 0);                    // time
        put16(to, 0x21);                 // date: 1980-01-01
        put32(to, crc);
        put32(to, static_cast<std::uint32_t>(deflated.size()));
        put32(to, size);
        put16(to, static_cast<unsigned>(name.size()));
        put16(to, 0);  // extra
        if (central) {
            put16(to, 0);               // comment
            put16(to, 0);               // disk
            put16(to, 0);               // internal attributes
            put32(to, 0100644u << 16);  // a file, rw-r--r--
            put32(to, offset);
        }
        to += name;
    };
    for (int i = 0; i < count; ++i) {
        const auto name = prefix + "/padding-" + std::to_string(i);
        const auto offset = static_cast<std::uint32_t>(archive.size());
        header(archive, false, name, 0);
        archive += deflated;
        header(directory, true, name, offset);
    }
    const auto directoryAt = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, static_cast<unsigned>(count));
    put16(archive, static_cast<unsigned>(count));
    put32(archive, static_cast<std::uint32_t>(directory.size()));
    put32(archive, directoryAt);
    put16(archive, 0);
    return archive;
}

std::string zipOf(const fs::path& file, const std::function<void(ZipWriter&)>& content) {
    {
        ZipWriter writer(file);
        content(writer);
    }
    return readFile(file);
}

std::string outcome(const UpdatePhase& phase) {
    return phase.kind() == UpdatePhase::failed ? "„" + phase.message() + "”" : phase.name();
}

struct Mode {
    const char* name;
    // The update manifest's answer and, for an installation, the archive's.
    Answer manifest;
    std::optional<Answer> archive;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const fs::path root = folder.path().toStdString();
    const auto privateFolder = root / "private";
    fs::create_directories(privateFolder);
    fs::permissions(privateFolder, fs::perms::owner_all);

    const auto installed = signedBundle(root / "Applications", runningBuild, developmentIdentity);
    const auto other = signedBundle(root / "made", runningBuild + 1, developmentIdentity, "Other.app");
    if (installed.empty() || other.empty()) {
        std::fprintf(stderr, "nie udało się podpisać pakietów próbnych\n");
        return 1;
    }
    const auto requirement = strongRequirement(developmentIdentity);
    const auto linked = zipOf(root / "linked.zip", [&](ZipWriter& zip) {
        zip.tree(other, "Other.app");
        zip.symlink(std::string(Updater::appName), "Other.app");
    });
    // 2 GiB of zeros in 32 files, past the bound of the unpacked size.
    const auto bomb = zipBomb(std::string(Updater::appName) + "/Contents/Resources", 32, 64u << 20);

    LocalWebService service;
    // A manifest of a newer release whose digest is the archive's.
    const auto release = [&](const std::string& archive) {
        Json json = {{"version", "2.101"},
                     {"build", runningBuild + 1},
                     {"sha", "abc123"},
                     {"url", service.base() + "/archive.zip"},
                     {"sha256", QCryptographicHash::hash(QByteArray::fromStdString(archive), QCryptographicHash::Sha256)
                                    .toHex()
                                    .toStdString()},
                     // The size claims more than any limit.
                     {"size", std::int64_t{1} << 40}};
        return Answer{200, json.dump()};
    };
    const std::vector<Mode> modes = {
        {"ogromny manifest (2 GiB)", Answer::huge(std::size_t{2} << 30), std::nullopt},
        {"manifest bez końca", Answer::endless(), std::nullopt},
        {"zawieszone sprawdzanie", {200, "{}", true}, std::nullopt},
        {"pobieranie bez końca", release(""), Answer::endless()},
        {"pobieranie zawieszone w połowie", release(""), Answer::stallAfter(std::string(10, 'x'), 100'000'000)},
        {"pobieranie urwane po nagłówku", release(""), Answer::cutAfter(std::string(10, 'x'), 100'000)},
        {"bomba zip (2 GiB po rozpakowaniu)", release(bomb), Answer{200, bomb}},
        {"aplikacja jako dowiązanie", release(linked), Answer{200, linked}},
    };

    Updater::Options options;
    options.endpoint = QUrl(QString::fromStdString(service.base() + updatePath));
    options.userDefaults = root / "defaults.json";
    options.runningBuild = runningBuild;
    options.language = [] { return std::string("pl"); };
    options.bundle = installed;
    options.requirement = [requirement] { return requirement; };
    options.privateFolder = privateFolder;
    options.telemetry = nullptr;
    options.runAdministrator = [](std::string_view) { return admin::Result{false, "odmowa"}; };
    options.startDetached = [](const std::string&, const std::vector<std::string>&) { return true; };
    options.terminate = [] {};
    options.networkTimeout = std::chrono::seconds(3);
    Updater updater(options);
    updater.setAutoInstall(false);

    const auto runUntil = [](const std::function<bool()>& done) {
        const QDeadlineTimer deadline(std::chrono::minutes(2));
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        }
        return done();
    };
    const auto checked = [&] { return updater.phase() != UpdatePhase::checking; };
    const auto settled = [&] {
        return updater.phase() != UpdatePhase::checking && updater.phase() != UpdatePhase::downloading;
    };

    // Warms the network up: the idle size includes a session that has answered once.
    service.script(updatePath, {{404, ""}});
    updater.check(true);
    runUntil(checked);
    const double idle = statusMegabytes("VmRSS:");
    std::printf(
        "pamięć aktualizatora wobec zepsutej usługi sieciowej (limity: manifest %lld MiB, "
        "pobieranie %lld MiB, rozpakowanie %lld MiB)\n",
        static_cast<long long>(Updater::manifestLimit >> 20), static_cast<long long>(Updater::downloadLimit >> 20),
        static_cast<long long>(ZipExtraction::Bounds{}.bytes >> 20));
    std::printf("  spoczynek: %.1f MB\n", idle);

    int status = 0;
    for (const auto& mode : modes) {
        service.script(updatePath, {mode.manifest});
        if (mode.archive) service.script("/archive.zip", {*mode.archive});
        resetPeak();
        const auto started = std::chrono::steady_clock::now();
        updater.check(true);
        bool ended = runUntil(checked);
        if (ended && mode.archive && updater.phase() == UpdatePhase::available) {
            updater.install();
            ended = runUntil(settled);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        const double peak = statusMegabytes("VmHWM:");
        std::printf("  %-36s szczyt %7.1f MB (%+7.1f MB ponad spoczynek), potem %7.1f MB, %5.1f s: %s\n", mode.name,
                    peak, peak - idle, statusMegabytes("VmRSS:"), took.count(),
                    ended ? outcome(updater.phase()).c_str() : "nie skończyło się w 2 min");
        if (!ended) status = 1;
    }
    return status;
}
