#pragma once
// Reports the set of running applications (their bundle identifiers) whenever
// one starts or quits. The callback runs on the main thread with the whole
// set, once per start or quit, even when the set did not change (a second
// instance). Without a machine to ask, the watcher stays silent.

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace morvane {

class WorkspaceStream;

class AppWatcher {
public:
    using Callback = std::function<void(const std::set<std::string>& running)>;

    explicit AppWatcher(Callback onChange);
    ~AppWatcher();
    AppWatcher(const AppWatcher&) = delete;
    AppWatcher& operator=(const AppWatcher&) = delete;

    // The bundle identifiers running now; applications without one are left out.
    static std::set<std::string> running();

    bool watching() const;

private:
    void changed();

    Callback onChange_;
    std::unique_ptr<WorkspaceStream> stream_;
};

}  // namespace morvane
