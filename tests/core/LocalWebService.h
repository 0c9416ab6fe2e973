#pragma once
// A web service on the loopback address for tests: serves every path, records
// what it received and answers as scripted.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace morvane {

class LocalWebService {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string body;
        std::multimap<std::string, std::string> headers;
        // The path with its query, as sent.
        std::string target;

        std::string header(const std::string& name) const;
    };

    struct Answer {
        int status = 200;
        std::string body = "{}";
        // Holds the request open until release() or the end of the service.
        bool hang = false;
    };

    LocalWebService();
    ~LocalWebService();
    LocalWebService(const LocalWebService&) = delete;
    LocalWebService& operator=(const LocalWebService&) = delete;

    // "http://127.0.0.1:<port>"
    std::string base() const;
    // An address on which nothing listens.
    static std::string unused();

    // Answers for a path, used in order; the last one repeats. Unscripted paths answer 200 "{}".
    void script(const std::string& path, std::vector<Answer> answers);
    // Lets every hanging request finish (with its scripted status).
    void release();
    // Lets the hanging requests of one path finish, now and from now on.
    void release(const std::string& path);

    std::vector<Request> received() const;
    // Waits until count requests arrived or the deadline passed; true when they did.
    bool waitFor(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

private:
    void handle(const httplib::Request& request, httplib::Response& response);

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::string, std::deque<Answer>> scripts_;
    std::vector<Request> received_;
    bool released_ = false;
    std::set<std::string> releasedPaths_;
};

}  // namespace morvane
