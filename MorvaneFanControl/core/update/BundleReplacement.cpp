/*
 * Puts a freshly unpacked application in place of the installed bundle. replace does it directly
 * with the user's rights; shellCommand builds the same steps as a shell command, which appleScript
 * runs with administrator privileges. Both use the neighbour names from incoming and outgoing.
 * They clear leftovers, copy the app to the incoming name, swap it into place, then delete
 * whatever name the old bundle ended up under. relaunchCommand builds the shell line that restarts
 * the executable once the replaced process has exited.
 */
#include "MorvaneFanControl/core/update/BundleReplacement.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "MorvaneFanControl/core/helper/InstallerCommand.h"

namespace morvane::BundleReplacement {

namespace fs = std::filesystem;

namespace {

std::string word(const fs::path& path) { return InstallerCommand::shellWord(path.string()); }

// An AppleScript string literal: every backslash doubled, then every double
// quote preceded by a backslash.
std::string appleScriptString(std::string_view text) {
    std::string literal = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') literal += '\\';
        literal += c;
    }
    return literal + "\"";
}

std::string failure(const std::string& step, const std::error_code& error) { return step + ": " + error.message(); }

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

}  // namespace

// Plain suffixes on the bundle's full path: "/opt/App.app" becomes "/opt/App.app.incoming" and
// "/opt/App.app.outgoing".
fs::path incoming(const fs::path& bundle) { return fs::path(bundle.string() + ".incoming"); }
fs::path outgoing(const fs::path& bundle) { return fs::path(bundle.string() + ".outgoing"); }

std::optional<std::string> replace(const fs::path& bundle, const fs::path& app) {
    const auto fresh = incoming(bundle);
    const auto old = outgoing(bundle);
    std::error_code error;
    // Leftovers of an earlier attempt would take the copy inside them.
    fs::remove_all(fresh, error);
    if (!error) fs::remove_all(old, error);
    if (error) return failure("remove", error);

    // Symlinks inside the app are copied as links, not followed. A partial copy is removed, so no
    // half bundle stays at the incoming name.
    fs::copy(app, fresh, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        removeQuietly(fresh);
        return failure("copy", error);
    }

    // One atomic step where the file system allows it: afterwards the fresh
    // name holds the old bundle.
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, bundle.c_str(), RENAME_EXCHANGE) == 0) {
        // After the exchange the incoming name holds the old bundle, so removing it finishes the
        // update.
        removeQuietly(fresh);
        return std::nullopt;
    }
    // These errno values mean the exchange itself is unavailable, so the two-rename path is tried.
    // Any other error is a real failure of the swap.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        // errno is read before removeQuietly, whose file-system calls may overwrite it.
        const std::error_code exchange(errno, std::generic_category());
        removeQuietly(fresh);
        return failure("swap", exchange);
    }

    // Two renames; between them both bundles are whole, and a failed second
    // step puts the old one back.
    fs::rename(bundle, old, error);
    if (error) {
        removeQuietly(fresh);
        return failure("move", error);
    }
    // If this second rename fails, the old bundle is moved back from the outgoing name so the
    // original path holds it again.
    fs::rename(fresh, bundle, error);
    if (error) {
        std::error_code ignored;
        fs::rename(old, bundle, ignored);
        removeQuietly(fresh);
        return failure("move", error);
    }
    // A failed removal is ignored. UpdateLeftovers clears the outgoing name while the bundle is in
    // place.
    removeQuietly(old);
    return std::nullopt;
}

// Mirrors replace without the exchange step. Every part joins with &&, so the first failure stops
// the chain. A failed copy removes the incoming name, and a failed second move puts the old bundle
// back; each ends with exit 1. cp -RP copies recursively without following symlinks. mv -T treats
// the destination as a plain name and never moves into an existing folder.
std::string shellCommand(const fs::path& bundle, const fs::path& app) {
    const auto b = word(bundle);
    const auto a = word(app);
    const auto fresh = word(incoming(bundle));
    const auto old = word(outgoing(bundle));
    return "/bin/rm -rf " + fresh + " " + old + " && { /bin/cp -RP --preserve=mode,timestamps " + a + " " + fresh +
           " || { /bin/rm -rf " + fresh + "; exit 1; }; }" + " && /bin/mv -T " + b + " " + old + " && { /bin/mv -T " +
           fresh + " " + b + " || { /bin/mv -T " + old + " " + b + "; exit 1; }; }" + " && /bin/rm -rf " + old;
}

std::string appleScript(const fs::path& bundle, const fs::path& app) {
    return "do shell script " + appleScriptString(shellCommand(bundle, app)) + " with administrator privileges";
}

// The leading sleep gives the current process time to exit. kill -0 then checks every 0.2 s
// whether pid still exists, and exec replaces the shell with the application.
std::string relaunchCommand(const fs::path& executable, long pid) {
    return "sleep 1; while kill -0 " + std::to_string(pid) + " 2>/dev/null; do sleep 0.2; done; exec " +
           word(executable);
}

}  // namespace morvane::BundleReplacement
