#pragma once
// A web service on the loopback address for tests: serves every path, records
// what it received and answers as scripted, also as a broken or hostile service
// would: without end, stalling, or cut off after the head.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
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
        // Body bytes the service got out to the client, and whether it is done
        // with the answer (all sent, cut, or the client went away).
        std::size_t sent = 0;
        bool ended = false;

        std::string header(const std::string& name) const;
    };

    struct Answer {
        int status = 200;
        std::string body = "{}";
        // Holds the request open, sending nothing, until release() or the end of the service.
        bool hang = false;

        // What follows a proper head.
        enum class Delivery {
            whole,    // body, with its length
            stall,    // the head declares `declared` bytes; body goes out, then nothing until release()
            cut,      // the head declares `declared` bytes; body goes out, then the connection closes
            filler,   // `declared` bytes of filler, with that length
            endless,  // filler without end (chunked), until the client goes
            trickle,  // one byte of filler every `every`, without end (chunked), until the client goes
        };
        Delivery delivery = Delivery::whole;
        std::size_t declared = 0;
        // Header fields sent besides the service's own ("Location", "Content-Encoding").
        std::vector<std::pair<std::string, std::string>> headers{};
        std::chrono::milliseconds every{100};

        static Answer stallAfter(std::string start, std::size_t declared);
        static Answer cutAfter(std::string start, std::size_t declared);
        static Answer huge(std::size_t bytes);
        static Answer endless();
        static Answer trickle(std::chrono::milliseconds every = std::chrono::milliseconds(100));
        // A redirect with the status and target given.
        static Answer redirect(int status, std::string location);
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
    // Waits until count requests arrived or the deadline (stretched by the test
    // time factor) passed; true when they did.
    bool waitFor(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
    // Waits until the service is done with the answer to request index (from 0).
    bool waitForEnd(std::size_t index, std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

private:
    void handle(const httplib::Request& request, httplib::Response& response);
    // Sends the body of a misbehaving answer to request index.
    void deliver(const Answer& answer, std::size_t index, httplib::Response& response);
    void count(std::size_t index, std::size_t bytes, bool ended);
    bool released(const std::string& path) const { return released_ || releasedPaths_.count(path) > 0; }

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
