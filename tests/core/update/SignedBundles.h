#pragma once
// Application bundles for update tests, signed with the build's signing tool:
// with the build's development identity, or with another one made for the test.

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Quellis/identity/CodeIdentity.h"

namespace morvane::updatetest {

inline const std::filesystem::path developmentIdentity = SIGNING_IDENTITY_DIR;

// Runs the signing tool; its standard output, or none when it failed.
inline std::optional<std::string> codesign(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral(CODESIGN_PROGRAM), arguments);
    if (!tool.waitForFinished(60'000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        return std::nullopt;
    }
    return tool.readAllStandardOutput().trimmed().toStdString();
}

inline QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

inline void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline std::string infoPlist(std::int64_t build) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>CFBundleExecutable</key>\n\t<string>MorvaneFanControl</string>\n"
           "\t<key>CFBundleIdentifier</key>\n\t<string>dev.morvane.fancontrol</string>\n"
           "\t<key>CFBundleShortVersionString</key>\n\t<string>2." +
           std::to_string(build) +
           "</string>\n"
           "\t<key>CFBundleVersion</key>\n\t<string>" +
           std::to_string(build) +
           "</string>\n"
           "</dict>\n</plist>\n";
}

// "Morvane Fan Control.app" (or name) in folder with the given build, signed
// by the identity in signer.
inline std::filesystem::path signedBundle(const std::filesystem::path& folder, std::int64_t build,
                                          const std::filesystem::path& signer,
                                          const std::string& name = "Morvane Fan Control.app") {
    const auto bundle = folder / name;
    writeFile(bundle / "Contents/Info.plist", infoPlist(build));
    const auto executable = bundle / "Contents/MacOS/MorvaneFanControl";
    writeFile(executable, "#!/bin/sh\necho build " + std::to_string(build) + "\n");
    std::filesystem::permissions(executable, std::filesystem::perms(0755));
    writeFile(bundle / "Contents/Resources/Localization/en.json", "{}\n");
    const auto done = codesign({"sign", "--identifier", "dev.morvane.fancontrol", "--identity", q(signer), "--main",
                                q(executable), q(bundle)});
    if (!done) return {};
    return bundle;
}

// A new signing identity in folder.
inline bool makeIdentity(const std::filesystem::path& folder) {
    return codesign({"identity", q(folder), "--name", "Someone Else"}).has_value();
}

// The requirement that a program signed with the identity in signer builds.
inline CodeIdentity::Requirement strongRequirement(const std::filesystem::path& signer) {
    const auto hash = codesign({"leaf-hash", "--certificate", q(signer / "identity.crt")}).value_or("");
    return {"identifier \"dev.morvane.fancontrol\" and certificate leaf = H\"" + hash + "\"", true};
}

}  // namespace morvane::updatetest
