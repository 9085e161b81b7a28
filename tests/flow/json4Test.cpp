// The configuration loader against a real HTTPS server on 127.0.0.1 (its own certificate, trusted
// through the "ca-file" setting): every way the fetch can end, with the log lines and the values.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "app/flow/json4.h"
#include "platform/http.h"
#include "support/HeadlessWorldTest.h"
#include "support/TlsTestServer.h"

namespace ct::test {
namespace {

// Runs the configuration loader against a local TLS server that can reply properly, stall, break
// off or send without end. Each test prepares a reply, lets Fetch add a loader and drive it to its
// end, then compares the loader's log lines and its static values. Failures of the transfer and of
// the parser must both end in the offline values, but with different log lines. As the values are
// static they outlive a world, so they are reset around every test and every case of a loop.
const char* FULL_DOCUMENT = R"({"Names":"Vorblast","idiklanapp":"app-1","banner":"ban-1","inters":"int-1",
 "rewards":"rew-1","unity_ads":"1234567","starappads":"sa","fbadsid":"fb","fb_banner":"fbb","fb_inter":"fbi",
 "fb_reward":"fbr","pesan":"halo","mopup":"m","mopupbanner":"mb","startapp":"st","iklanreaktif":"ir",
 "inton":"1","banneron":"0","url1":"u1","url2":"u2","url3":"u3","linkprivacy":"lp","rewardon":"0",
 "waktutimer":45.5,"redirect":"1","linkredirect":"lr","settingiklan":"2","trigeredafter":7})";

// The fixed start of the warning, line break included; the reason for the failure follows it.
const char* FETCH_WARNING = "Gagal memuat data JSON, pakai fallback offline.\nError: ";

class json4Test : public HeadlessWorldTest {
protected:
    void SetUp() override {
        HeadlessWorldTest::SetUp();
        json4::ResetForNewRun();
    }
    void TearDown() override {
        HeadlessWorldTest::TearDown();
        // The statics are cleared after the world is gone, so nothing a loader does while being
        // torn down remains for the next test.
        json4::ResetForNewRun();
    }

    json4* AddLoader(const std::string& url) {
        GameObject* go = world->CreateGameObject("JsonLoader");
        auto* loader = go->AddComponent<json4>();
        loader->jsonURL = url;
        // Short limits in seconds keep the failure cases quick; Fetch replaces the request limit
        // when a case needs another.
        loader->connectTimeout = 2;
        loader->requestTimeout = 3;
        return loader;
    }

    // Starts the fetch, waits (bounded) for the client to finish, and steps the frame in which
    // the loader resumes. Returns the real seconds the fetch took.
    double Fetch(const std::string& caFile, const std::string& url, float requestTimeout = 3) {
        // The certificate setting must be in place before the first Step, which starts the fetch.
        world->settings["ca-file"] = caFile;
        json4* loader = AddLoader(url);
        loader->requestTimeout = requestTimeout;
        auto t0 = std::chrono::steady_clock::now();
        world->Step(DT);
        // This holds even if the server has already replied, because the loader takes the result
        // in a later Step and none has run yet.
        EXPECT_EQ(json4::inter, "") << "values stay empty while the fetch runs";
        // The wait is five seconds longer than the request's own limit, so a stalled request ends
        // through its own timeout and the loader gets to report it.
        EXPECT_TRUE(world->GetService<Http>().WaitForWorker(requestTimeout + 5));
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        world->Step(DT);
        return took;
    }

    // Keeps the entries that begin with one of the loader's own prefixes, in log order, so tests
    // can count them exactly whatever else the world logs.
    std::vector<LogEntry> LoaderLines() const {
        std::vector<LogEntry> r;
        for (auto& e : world->log.Entries())
            if (e.text.rfind("ID: ", 0) == 0 || e.text.rfind("Data JSON", 0) == 0 || e.text.rfind("Gagal", 0) == 0 ||
                e.text.rfind("Raw JSON: ", 0) == 0)
                r.push_back(e);
        return r;
    }

    // Most texts become "offline", but the name stays empty, the switches and numbers get usable
    // values, and the three links share one address.
    void ExpectOfflineValues() {
        EXPECT_EQ(json4::nama, "");
        EXPECT_EQ(json4::id, "offline_id");
        EXPECT_EQ(json4::banner, "offline_banner");
        EXPECT_EQ(json4::inter, "offline_inter");
        EXPECT_EQ(json4::reward, "offline_reward");
        // Not compared with a fixed value: seven characters, all of them digits, are enough.
        EXPECT_EQ(json4::unity_ads.size(), 7u);
        EXPECT_EQ(json4::unity_ads.find_first_not_of("0123456789"), std::string::npos);
        for (const std::string* s : {&json4::starappads, &json4::fbadsid, &json4::fb_banner, &json4::fb_inter,
                                     &json4::fb_reward, &json4::pesan, &json4::mopup, &json4::mopupbanner,
                                     &json4::startapp, &json4::iklanreaktif, &json4::inton, &json4::banneron,
                                     &json4::url1, &json4::linkredirect})
            EXPECT_EQ(*s, "offline");
        EXPECT_EQ(json4::url2.rfind("http://", 0), 0u);
        EXPECT_EQ(json4::url3, json4::url2);
        EXPECT_EQ(json4::linkprivacy, json4::url2);
        EXPECT_EQ(json4::rewardon, "1");
        EXPECT_EQ(json4::waktutimer, 60);
        EXPECT_EQ(json4::redirect, "0");
        EXPECT_EQ(json4::settingiklan, "1");
        EXPECT_EQ(json4::trigeredafter, 3);
    }
};

// One way for the fetch to fail: what the server does, the request limit in seconds, and words the
// warning must contain.
struct FailureCase {
    const char* name;
    std::optional<TlsReply> reply;  // none: nothing listens
    bool wrongHost = false;
    float requestTimeout = 3;
    const char* errorContains;      // in the warning after its fixed text
};

TEST_F(json4Test, EveryFailureOfTheFetchFallsBackOfflineWithTheWarning) {
    // `announced` is the length told to the client. The truncated case announces 400 bytes but has
    // a body of 14, so the client can tell that the rest is lacking.
    auto reply = [](TlsReply::Kind k, int status, const char* reason, std::string body = {}, size_t announced = 0) {
        TlsReply r;
        r.kind = k;
        r.status = status;
        r.reason = reason;
        r.body = std::move(body);
        r.contentLength = announced;
        return r;
    };
    // The stalled case has a limit of one second to keep the test short. The wrong-host case
    // carries a valid document, so it can fail on the certificate's name but not on the contents.
    const FailureCase cases[] = {
        {"404", reply(TlsReply::Kind::Respond, 404, "Not Found", "<html>404</html>"), false, 3, "HTTP/1.1 404 Not Found"},
        {"500", reply(TlsReply::Kind::Respond, 500, "Internal Server Error"), false, 3, "HTTP/1.1 500 Internal Server Error"},
        {"refused", std::nullopt, false, 3, "Could"},
        {"stall", reply(TlsReply::Kind::Stall, 200, "OK"), false, 1, "Timeout"},
        {"truncated", reply(TlsReply::Kind::Truncated, 200, "OK", R"({"inters":"cut)", 400), false, 3, "partial"},
        {"100 MB", reply(TlsReply::Kind::Endless, 200, "OK"), false, 3, "larger than 1048576 bytes"},
        {"wrong host", reply(TlsReply::Kind::Respond, 200, "OK", FULL_DOCUMENT), true, 3, "127.0.0.1"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest has already called SetUp once, so each round first tears down and then builds
        // a new world with cleared statics.
        TearDown();
        SetUp();
        TlsTestServer server(c.wrongHost);
        std::string url = server.Url("/projectgame/vorblast/id.json");
        // Without a reply the address points at a closed port; the server object still supplies
        // the certificate file.
        if (c.reply) server.SetReply(*c.reply);
        else url = "https://127.0.0.1:" + std::to_string(TlsTestServer::ClosedPort()) + "/projectgame/vorblast/id.json";
        double took = Fetch(server.caFile(), url, c.requestTimeout);
        // Tighter than the wait in Fetch: the stalled case must end in under 3 s, although Fetch
        // would wait up to 6 s.
        EXPECT_LT(took, c.requestTimeout + 2.0);
        auto lines = LoaderLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::Warning);
        EXPECT_EQ(lines[0].text.rfind(FETCH_WARNING, 0), 0u) << lines[0].text;
        // The search starts behind the fixed text, so that the reason itself must contain the
        // words.
        EXPECT_NE(lines[0].text.find(c.errorContains, std::strlen(FETCH_WARNING)), std::string::npos) << lines[0].text;
        ExpectOfflineValues();
    }
}

// The transfer succeeds here and the parser refuses the body, so two errors are logged in place of
// the one warning.
TEST_F(json4Test, BodiesThatAreNotTheRecordLogBothErrorsAndFallBack) {
    // The "nul" body gives its length, 14 characters and the zero byte, because a string built
    // from the literal alone would end before that byte. The "trailing" body is two valid records
    // in a row, which must not pass as one.
    const std::pair<const char*, std::string> bodies[] = {
        {"html", "<!DOCTYPE html><html><body>Welcome</body></html>"},
        {"empty", ""},
        {"array", "[1,2,3]"},
        {"trailing", R"({"inters":"a"} {"inters":"b"})"},
        {"nul", std::string("{\"inters\":\"a\"}\0", 15)},
        {"deep", std::string(65, '[') + std::string(65, ']')},
        {"wrong type", R"({"waktutimer":"soon"})"},
    };
    for (auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        TlsTestServer server;
        TlsReply r;
        r.contentType = "text/html";
        r.body = body;
        server.SetReply(r);
        Fetch(server.caFile(), server.Url("/projectgame/vorblast/id.json"));
        auto lines = LoaderLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].level, LogLevel::Error);
        EXPECT_EQ(lines[0].text.rfind("Gagal parse JSON: ", 0), 0u) << lines[0].text;
        // The parser must give some reason, but its wording is left open.
        EXPECT_GT(lines[0].text.size(), std::strlen("Gagal parse JSON: "));
        EXPECT_EQ(lines[1].level, LogLevel::Error);
        // The body is logged whole; for the "nul" case the comparison includes the zero byte.
        EXPECT_EQ(lines[1].text, "Raw JSON: " + body);
        ExpectOfflineValues();
    }
}

TEST_F(json4Test, FullDocumentIsStoredAndLogged) {
    TlsTestServer server;
    TlsReply r;
    r.body = FULL_DOCUMENT;
    server.SetReply(r);
    Fetch(server.caFile(), server.Url("/projectgame/vorblast/id.json"));
    auto lines = LoaderLines();
    ASSERT_EQ(lines.size(), 2u);
    // The line leaves out the "inters" value, so that one is checked through its static member
    // below.
    EXPECT_EQ(lines[0].text, "ID: app-1, Banner: ban-1, Reward: rew-1, UnityAds: 1234567, Timer: 45.5");
    EXPECT_EQ(lines[0].level, LogLevel::Info);
    EXPECT_EQ(lines[1].text, "Data JSON berhasil dimuat!");
    // Some members are named differently from their keys: "Names" fills nama, "inters" fills inter
    // and "rewards" fills reward.
    EXPECT_EQ(json4::nama, "Vorblast");
    EXPECT_EQ(json4::inter, "int-1");
    EXPECT_EQ(json4::reward, "rew-1");
    EXPECT_EQ(json4::unity_ads, "1234567");
    EXPECT_EQ(json4::fb_reward, "fbr");
    EXPECT_EQ(json4::linkprivacy, "lp");
    EXPECT_EQ(json4::rewardon, "0");
    EXPECT_FLOAT_EQ(json4::waktutimer, 45.5f);
    EXPECT_EQ(json4::settingiklan, "2");
    EXPECT_EQ(json4::trigeredafter, 7);
}

TEST_F(json4Test, PartialDocumentLeavesMissingKeysEmptyAndExtraKeysAreIgnored) {
    TlsTestServer server;
    TlsReply r;
    // "Inters" comes after "inters", so a reader that ignored case would end with "wrong case".
    // The nested object under an unknown key must be skipped as a whole.
    r.body = R"({"inters":"int-2","waktutimer":60,"Inters":"wrong case","fresh_key":{"nested":[1,2]},"rewards":""})";
    server.SetReply(r);
    Fetch(server.caFile(), server.Url("/projectgame/vorblast/id.json"));
    auto lines = LoaderLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "ID: , Banner: , Reward: , UnityAds: , Timer: 60");
    EXPECT_EQ(lines[1].text, "Data JSON berhasil dimuat!");
    EXPECT_EQ(json4::inter, "int-2");
    EXPECT_EQ(json4::reward, "");
    EXPECT_EQ(json4::rewardon, "") << "a missing key is stored empty, not given its offline value";
    // A missing number becomes 0, not the offline value 3.
    EXPECT_EQ(json4::trigeredafter, 0);
}

TEST_F(json4Test, OneLoaderPerRunAcrossSceneLoads) {
    TlsTestServer server;
    TlsReply r;
    r.body = FULL_DOCUMENT;
    server.SetReply(r);
    Fetch(server.caFile(), server.Url("/projectgame/vorblast/id.json"));
    ASSERT_TRUE(json4::intance);
    json4* first = json4::intance.get();
    // The loader's object has moved to the kept scene, which is how it survives scene loads.
    EXPECT_EQ(first->gameObject()->scene(), &world->keptScene());

    json4* second = AddLoader(server.Url("/projectgame/vorblast/id.json"));
    // The Ref can be asked later whether the object still exists; the plain pointer `second` must
    // not be used after the next Step.
    Ref<GameObject> secondObject(second->gameObject());
    world->Step(DT);
    // The same frame, wait and frame as in Fetch, so a second download would have had time to show
    // up in the counts below.
    world->GetService<Http>().WaitForWorker(5);
    world->Step(DT);
    EXPECT_FALSE(secondObject) << "a later loader removes its own object";
    EXPECT_EQ(json4::intance.get(), first);
    EXPECT_EQ(server.connections(), 1) << "no second fetch";
    EXPECT_EQ(world->log.Count("Data JSON berhasil dimuat!"), 1);
}

TEST_F(json4Test, ConfigUrlSettingOverridesTheAuthoredAddress) {
    TlsTestServer server;
    TlsReply r;
    r.body = R"({"inters":"from-setting"})";
    server.SetReply(r);
    world->settings["config-url"] = server.Url("/projectgame/vorblast/id.json");
    // The address given to the loader has no server behind it, so the expected value can come from
    // the setting alone.
    Fetch(server.caFile(), "https://127.0.0.1:1/never");
    EXPECT_EQ(json4::inter, "from-setting");
}

}  // namespace
}  // namespace ct::test
