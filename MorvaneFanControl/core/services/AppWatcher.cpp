/*
 * Turns workspace launch and quit notices into the whole set of running bundle identifiers, handed
 * to the callback. The constructor routes both notices to changed(), which asks the stream for the
 * running applications when the notice arrives. running() asks the workspace directly and yields
 * an empty set when it gets no list.
 */
#include "MorvaneFanControl/core/services/AppWatcher.h"

#include "MorvaneFanControl/core/services/WorkspaceStream.h"
#include "platform/workspace/Workspace.h"

namespace morvane {

namespace {

// Applications without an identifier are skipped, and two instances of one application become a
// single entry.
std::set<std::string> identifiers(const std::vector<workspace::RunningApplication>& apps) {
    std::set<std::string> ids;
    for (const auto& app : apps) {
        if (!app.bundleIdentifier.empty()) ids.insert(app.bundleIdentifier);
    }
    return ids;
}

}  // namespace

std::set<std::string> AppWatcher::running() {
    const auto apps = workspace::runningApplications();
    return apps ? identifiers(*apps) : std::set<std::string>{};
}

AppWatcher::AppWatcher(Callback onChange) : onChange_(std::move(onChange)) {
    workspace::WorkspaceNotifications::Callbacks callbacks;
    // Both lambdas hold this; stream_ is declared after onChange_, so it is destroyed first and no
    // notice reaches a half-destroyed watcher.
    callbacks.didLaunch = [this](const workspace::RunningApplication&) { changed(); };
    callbacks.didTerminate = [this](const workspace::RunningApplication&) { changed(); };
    stream_ = std::make_unique<WorkspaceStream>(std::move(callbacks));
}

AppWatcher::~AppWatcher() = default;

// stream_ is set in the constructor, so it is not null here.
bool AppWatcher::watching() const { return stream_->watching(); }

void AppWatcher::changed() {
    // The set as it stands when the notice is delivered; the notice itself
    // is not looked at.
    if (onChange_) onChange_(identifiers(stream_->running()));
}

}  // namespace morvane
