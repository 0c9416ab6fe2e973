/*
 * Sends reports through Reporter::send to a LocalWebService on the loopback, then checks three
 * things: what reached the service, which SendResult the callback got and which "report" events
 * were recorded. The fixture points the context's address at the service, and sendAndWait spins
 * the main loop until the callback fires. Each test scripts the service's answers, sends, then
 * inspects service.received() and events("report"). Table-driven tests count requests and events
 * before each send, so each case's traffic is told apart from the previous one. The last two tests
 * need no service and check category ids, error texts and the fixed report address.
 */
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <optional>

#include "../MainLoop.h"
#include "Quellis/l10n/L10n.h"
#include "ReportFixture.h"
#include "tests/e2e/support/LocalWebService.h"
#include "tests/support/Gzip.h"

namespace morvane {

namespace {

using Reporter::Category;
using Reporter::ReportError;
using Reporter::SendResult;

// ReportFixture supplies context, bundle and events(); the loopback service is the one member
// added here.
class ReporterSendTest : public ::testing::Test, protected ReportFixture {
protected:
    // Members are built before the constructor body runs, so service.base() already names the
    // running server. Base plus Reporter::path is where every send goes unless a test overrides
    // context.address.
    ReporterSendTest() { context.address = QUrl(QString::fromStdString(service.base() + std::string(Reporter::path))); }
    // The shared session would hold its idle connection open, and the service waits for it when it stops.
    ~ReporterSendTest() override { Reporter::session().clearConnectionCache(); }

    // Always sends category sensors with install id "install-1" and stores the callback's result
    // in a local optional that spinUntil polls. If it never arrives, the EXPECT records the
    // failure and an invalid failure is returned so callers still compare against a value.
    SendResult sendAndWait(std::optional<Json> diagnostics = std::nullopt, std::string message = "Fan stuck",
                           std::string email = "") {
        std::optional<SendResult> result;
        Reporter::send(
            Category::sensors, message, email, std::move(diagnostics), "install-1",
            [&](SendResult r) { result = std::move(r); }, context);
        EXPECT_TRUE(spinUntil([&] { return result.has_value(); }));
        return result.value_or(SendResult::failure(ReportError::invalid));
    }

    // Each test scripts its answers per path and reads back every request the service got.
    LocalWebService service;
};

// One row of the status table: the trace name, the status and body the service answers with, and
// the result expected from them.
struct StatusCase {
    const char* name;
    int status;
    std::string body;
    SendResult expected;
};

// Only 201 with a JSON object whose id is a string is success. A numeric id, a non-JSON body, an
// array, or 200 even with a good body all give invalid, as do 404 and 400. 429 maps to tooMany and
// both 5xx to server.
TEST_F(ReporterSendTest, EveryAnswerOfTheServiceMapsToOneResultAndOnlySuccessRecordsAnEvent) {
    const std::vector<StatusCase> cases = {
        {"201 text id", 201, R"({"id":"abc"})", SendResult::success("abc")},
        {"201 number id", 201, R"({"id":7})", SendResult::failure(ReportError::invalid)},
        {"201 no JSON", 201, "thanks", SendResult::failure(ReportError::invalid)},
        {"201 array", 201, R"(["abc"])", SendResult::failure(ReportError::invalid)},
        {"200 text id", 200, R"({"id":"abc"})", SendResult::failure(ReportError::invalid)},
        {"404", 404, "{}", SendResult::failure(ReportError::invalid)},
        {"400", 400, R"({"id":"abc"})", SendResult::failure(ReportError::invalid)},
        {"429", 429, "{}", SendResult::failure(ReportError::tooMany)},
        {"500", 500, "{}", SendResult::failure(ReportError::server)},
        {"503", 503, "{}", SendResult::failure(ReportError::server)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One scripted answer per send, so each case meets its own status.
        service.script(std::string(Reporter::path), {{c.status, c.body}});
        // Counting before the send lets the next check demand exactly one new event on success and
        // none on failure; e.g. 3 events before "201 text id" must become 4.
        const auto before = events("report").size();
        EXPECT_EQ(sendAndWait(), c.expected);
        EXPECT_EQ(events("report").size(), before + (c.expected.ok() ? 1 : 0));
    }
    // Failing cases reached the service too, so ten cases mean ten requests.
    EXPECT_EQ(service.received().size(), cases.size());
}

TEST_F(ReporterSendTest, NoServerIsANetworkFailureWithoutEvent) {
    // unused() yields an address nothing listens on, so no answer exists at all; that alone maps
    // to network, unlike every answered case above.
    context.address = QUrl(QString::fromStdString(LocalWebService::unused() + std::string(Reporter::path)));
    EXPECT_EQ(sendAndWait(), SendResult::failure(ReportError::network));
    EXPECT_TRUE(events("report").empty());
}

// With only CFBundleVersion "1.2" in the bundle, the expected body has version "?" and build 0.
TEST_F(ReporterSendTest, PostsTwelveKeysWithTrimmedTextsAndNullDiagnostics) {
    service.script(std::string(Reporter::path), {{201, R"({"id":"r-1"})"}});
    bundle = {{"CFBundleVersion", "1.2"}};
    // The message loses leading whitespace and trailing spaces and newline but keeps its inner
    // blank line: " \n\t Fan stuck\n\nat 100 %  \n" becomes "Fan stuck\n\nat 100 %". An email of
    // only whitespace becomes empty.
    ASSERT_TRUE(sendAndWait(std::nullopt, " \n\t Fan stuck\n\nat 100 %  \n", " \n  \n").ok());

    ASSERT_EQ(service.received().size(), 1u);
    const auto request = service.received().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, Reporter::path);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    const auto body = Json::parse(request.body);
    // Exactly these twelve keys. lang follows the current L10n language, and absent diagnostics
    // are sent as JSON null rather than left out.
    const Json expected = {{"install", "install-1"},
                           {"version", "?"},
                           {"build", 0},
                           {"sha", ""},
                           {"model", "Mac15,6"},
                           {"chip", "Apple M3 Pro"},
                           {"macos", "14.5"},
                           {"lang", L10n::current()},
                           {"category", "sensors"},
                           {"message", "Fan stuck\n\nat 100 %"},
                           {"email", ""},
                           {"diagnostics", nullptr}};
    EXPECT_EQ(body, expected);

    const auto recorded = events("report");
    ASSERT_EQ(recorded.size(), 1u);
    // The event carries only the category and whether diagnostics went along, never the message or
    // email.
    EXPECT_EQ(recorded.front()["data"], (Json{{"category", "sensors"}, {"diagnostics", false}}));
}

TEST_F(ReporterSendTest, DiagnosticsGoAlongAndTheEventSaysSo) {
    service.script(std::string(Reporter::path), {{201, R"({"id":"r-2"})"}});
    const Json diagnostics = {{"app", {{"version", "1.4.0"}}}};
    // The email loses its surrounding space and newline, and the event's diagnostics flag becomes
    // true.
    ASSERT_EQ(sendAndWait(diagnostics, "Hot", " ann@example.org \n"), SendResult::success("r-2"));
    const auto body = Json::parse(service.received().front().body);
    EXPECT_EQ(body["diagnostics"], diagnostics);
    EXPECT_EQ(body["email"], "ann@example.org");
    EXPECT_EQ(body["build"], 57);
    EXPECT_EQ(body["version"], "1.4.0");
    EXPECT_EQ(body["sha"], "abc123");
    EXPECT_EQ(events("report").front()["data"]["diagnostics"], true);
}

// Both sends fail as invalid before any request is made. A NaN has no JSON form, and the second
// send's bundle value holds a byte that is never valid UTF-8. service.received() stays empty
// across both.
TEST_F(ReporterSendTest, ABodyJsonCannotCarryIsRefusedWithoutSending) {
    const auto result = sendAndWait(Json{{"sensors", {{"cpu", std::nan("")}}}});
    EXPECT_EQ(result, SendResult::failure(ReportError::invalid));
    bundle = {{"CFBundleShortVersionString", "1.\xff"}};
    EXPECT_EQ(sendAndWait(), SendResult::failure(ReportError::invalid));
    EXPECT_TRUE(service.received().empty());
}

TEST_F(ReporterSendTest, TheSendGoesOnWhenNobodyWaitsForIt) {
    // The third field holds the answer back until release(), and the callback passed is empty, so
    // nobody waits for the result.
    service.script(std::string(Reporter::path), {{201, R"({"id":"late"})", true}});
    Reporter::send(Category::fans, "Loud", "", std::nullopt, "install-1", {}, context);
    // Waiting for the request first means release() comes while the answer is still held.
    ASSERT_TRUE(spinUntil([&] { return service.received().size() == 1; }));
    service.release();
    // The success event still appears, so the send runs to its end without any callback.
    EXPECT_TRUE(spinUntil([&] { return events("report").size() == 1; }));
}

// Unlike StatusCase, this carries a whole answer with its delivery mode and declared size.
struct AnswerCase {
    const char* name;
    LocalWebService::Answer answer;
};

// Every case ends as invalid with no event. A redirect is not followed, since only one request
// arrives, at Reporter::path, and the "stolen" id is never taken. A gzip body is refused, and huge
// or endless bodies are abandoned.
TEST_F(ReporterSendTest, TheAnswerIsTakenAsItComesAndBounded) {
    const std::string elsewhere = "/elsewhere";
    service.script(elsewhere, {{201, R"({"id":"stolen"})"}});
    auto compressed = LocalWebService::Answer{201, testsupport::gzip(R"({"id":"abc"})")};
    compressed.headers = {{"Content-Encoding", "gzip"}};
    // Declares 4 << 30, that is 4294967296 bytes.
    auto huge = LocalWebService::Answer::huge(std::size_t{4} << 30);
    huge.status = 201;
    auto endless = LocalWebService::Answer::endless();
    endless.status = 201;
    const std::vector<AnswerCase> cases = {
        {"307 elsewhere", LocalWebService::Answer::redirect(307, service.base() + elsewhere)},
        {"302 elsewhere", LocalWebService::Answer::redirect(302, service.base() + elsewhere)},
        {"gzip answer", compressed},
        {"huge answer", huge},
        {"endless answer", endless},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.script(std::string(Reporter::path), {c.answer});
        const auto before = service.received().size();
        EXPECT_EQ(sendAndWait(), SendResult::failure(ReportError::invalid));
        // Sent once, where it was meant to go, asking for an uncompressed answer.
        const auto received = service.received();
        ASSERT_EQ(received.size(), before + 1);
        EXPECT_EQ(received[before].path, Reporter::path);
        EXPECT_EQ(received[before].header("Accept-Encoding"), "identity");
        // Given up on, not read to its end: an endless answer ends only when
        // the client goes, a huge one before all of it was sent. (How much the
        // service wrote meanwhile depends on how fast it writes.)
        if (c.answer.delivery != LocalWebService::Answer::Delivery::whole) {
            // waitForEnd waits until the connection for request index before has closed, showing
            // the client left instead of reading on.
            ASSERT_TRUE(service.waitForEnd(before));
            if (c.answer.delivery == LocalWebService::Answer::Delivery::filler) {
                // For the huge case, fewer than 4294967296 bytes went out.
                EXPECT_LT(service.received()[before].sent, c.answer.declared);
            }
        }
    }
    // No case succeeded, so no report event exists.
    EXPECT_TRUE(events("report").empty());
}

TEST_F(ReporterSendTest, AnAnswerThatTricklesEndsAtItsDeadline) {
    // The deadline bounds the whole exchange. A trickle keeps sending, yet after 1000 ms the send
    // fails as network rather than invalid.
    context.deadline = std::chrono::milliseconds(1000);
    auto trickle = LocalWebService::Answer::trickle();
    trickle.status = 201;
    service.script(std::string(Reporter::path), {trickle});
    EXPECT_EQ(sendAndWait(), SendResult::failure(ReportError::network));
}

TEST_F(ReporterSendTest, MessageAndDiagnosticsAreBounded) {
    service.script(std::string(Reporter::path), {{201, R"({"id":"r-3"})"}});
    // Two-byte characters, so that a cut in the middle of one would show.
    std::string message;
    // 500,000 two-byte characters make a 1,000,000-byte message.
    for (int i = 0; i < 500'000; ++i) message += "ж";
    ASSERT_TRUE(sendAndWait(std::nullopt, message, std::string(5000, 'a') + "@example.org").ok());
    const auto body = Json::parse(service.received().back().body);
    const auto sent = body["message"].get<std::string>();
    EXPECT_LE(sent.size(), Reporter::messageLimit);
    // The kept text lies within 8 bytes below messageLimit and ends in the three-byte "…", so the
    // cut falls on a character boundary.
    EXPECT_GT(sent.size(), Reporter::messageLimit - 8);
    EXPECT_EQ(sent.substr(sent.size() - 3), "…");
    // The first four bytes are two whole "ж", so the start of the message is kept.
    EXPECT_EQ(sent.substr(0, 4), "жж");
    EXPECT_LE(body["email"].get<std::string>().size(), Reporter::emailLimit);

    // Diagnostics past their bound are not sent at all.
    const auto before = service.received().size();
    // 20,000 entries of 100 bytes, about 2 MB. The send is refused as invalid and the request
    // count does not move.
    const Json diagnostics = {{"helperLog", std::vector<std::string>(20'000, std::string(100, 'x'))}};
    EXPECT_EQ(sendAndWait(diagnostics), SendResult::failure(ReportError::invalid));
    EXPECT_EQ(service.received().size(), before);
}

TEST(ReporterTexts, CategoriesAndErrors) {
    std::vector<std::string> ids;
    // Ids come in allCases order.
    for (const auto category : Category::allCases) ids.emplace_back(Category(category).id());
    EXPECT_EQ(ids, (std::vector<std::string>{"fans", "sensors", "install", "other"}));
    EXPECT_EQ(Category::from("install"), Category(Category::install));
    // from() matches the id exactly, so a capitalised "Fans" gives nullopt.
    EXPECT_EQ(Category::from("Fans"), std::nullopt);
    EXPECT_EQ(Category(Category::other).title(), L10n::text("report.category.other"));
    EXPECT_EQ(ReportError(ReportError::tooMany).text(), L10n::text("report.error.tooMany"));
    // Checks that a translation exists rather than the bare key coming back.
    EXPECT_NE(ReportError(ReportError::network).text(), "report.error.network");
}

TEST(ReporterAddress, IsTheServiceAddressWithTheReportPath) {
    EXPECT_TRUE(Reporter::address().path().endsWith(u"/api/fan-control/report"));
    // Each call returns a reference to the same object.
    EXPECT_EQ(&Reporter::address(), &Reporter::address());
}

}  // namespace

}  // namespace morvane
