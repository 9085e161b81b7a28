// The strict JSON reader against the JSON conformance suite, and reading into a plain record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/json.h"

namespace ct::test {
namespace {

// Feeds JSON text to the strict parser and to the record reader built on `FromJson`, and judges
// the parser by one sign: whether it throws `JsonReadError`. The suite test finds its folder,
// reads each file as raw bytes and lets the first letter of the file name decide the expected
// outcome. The other tests use inline text for the depth limit, trailing bytes and a small record
// whose `Describe` ties JSON names to members.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// y_ files must be read, n_ files refused; i_ files may go either way but must not crash.
// The suite is shared test data kept beside the repository (CT_TESTDATA names another place).
std::filesystem::path SuiteFolder() {
    // The first place that holds the suite wins, so CT_TESTDATA comes before the two folders above
    // the source tree. A CT_TESTDATA without the suite falls through to them.
    std::vector<std::filesystem::path> places;
    if (const char* env = std::getenv("CT_TESTDATA")) places.emplace_back(env);
    for (const char* up : {"/../shared/testdata", "/../../shared/testdata"}) places.emplace_back(std::string(CT_SOURCE_DIR) + up);
    for (auto& p : places)
        if (std::filesystem::is_directory(p / "json-test-suite/test_parsing")) return p / "json-test-suite/test_parsing";
    return {};
}

TEST(JsonReader, ConformanceSuite) {
    std::filesystem::path dir = SuiteFolder();
    if (dir.empty()) GTEST_SKIP() << "the JSON conformance suite is not beside the repository";
    int yes = 0, no = 0, either = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        std::string text = ReadAll(e.path());
        bool read = true;
        std::string why;
        // Catches the reader's own error type alone; another exception escapes and fails the test,
        // even for an n_ file.
        try {
            (void)ParseJsonStrict(text);
        } catch (const JsonReadError& err) {
            read = false;
            why = err.what();
            EXPECT_FALSE(why.empty()) << name;
        }
        if (name[0] == 'y') {
            EXPECT_TRUE(read) << name << ": " << why;
            ++yes;
        } else if (name[0] == 'n') {
            EXPECT_FALSE(read) << name;
            ++no;
        } else {
            ++either;
        }
    }
    // Without these floors a half-empty folder would pass, since the loop checks nothing for files
    // that are absent.
    EXPECT_GT(yes, 90);
    EXPECT_GT(no, 180);
    EXPECT_GT(either, 10);
}

TEST(JsonReader, NestingLimitAndTrailingText) {
    auto nested = [](int levels) { return std::string(static_cast<size_t>(levels), '[') + std::string(static_cast<size_t>(levels), ']'); };
    EXPECT_NO_THROW((void)ParseJsonStrict(nested(MAX_JSON_DEPTH)));
    EXPECT_THROW((void)ParseJsonStrict(nested(MAX_JSON_DEPTH + 1)), JsonReadError);
    // A million unclosed brackets must end in an orderly error at the depth limit, not in an
    // exhausted stack.
    EXPECT_THROW((void)ParseJsonStrict(std::string(1000000, '[')), JsonReadError);
    // The explicit length keeps the zero byte in the text: three bytes here, eleven below. Built
    // from the literal alone, the string would stop before it and the first case would be a valid
    // "{}".
    EXPECT_THROW((void)ParseJsonStrict(std::string("{}\0", 3)), JsonReadError);
    EXPECT_THROW((void)ParseJsonStrict(std::string("{\"a\":\"x\0y\"}", 11)), JsonReadError);
    EXPECT_THROW((void)ParseJsonStrict("{} {}"), JsonReadError);
    EXPECT_THROW((void)ParseJsonStrict("{}x"), JsonReadError);
    EXPECT_THROW((void)ParseJsonStrict(""), JsonReadError);
    EXPECT_NO_THROW((void)ParseJsonStrict(" \n{}\r\n\t"));
}

struct Sample {
    std::string name;
    float timer = 0;
    int32_t count = 0;
    static void Describe(JsonFields<Sample>& f) {
        f.Field("Name", &Sample::name);
        f.Field("timer", &Sample::timer);
        f.Field("count", &Sample::count);
    }
};

TEST(JsonReader, PlainRecordByExactMemberNames) {
    // The lower-case "name" comes after "Name", so a reader that ignored case and let the later
    // member win would give "lower". The unknown "extra" is skipped.
    Sample s = FromJson<Sample>(R"({"Name":"x","name":"lower","timer":2.5,"extra":[1,2],"count":-7})");
    EXPECT_EQ(s.name, "x");
    EXPECT_FLOAT_EQ(s.timer, 2.5f);
    EXPECT_EQ(s.count, -7);
    // Absent members keep their initialisers, and the integer 60 is accepted for a float.
    Sample empty = FromJson<Sample>(R"({"timer":60})");
    EXPECT_EQ(empty.name, "");
    EXPECT_EQ(empty.count, 0);
    // The last two are valid JSON numbers that do not fit: 3000000000 exceeds the int32_t maximum
    // of 2147483647, and 1e300 exceeds the largest float, about 3.4e38.
    for (const char* bad : {"[]", "\"text\"", "null", R"({"Name":5})", R"({"timer":"60"})", R"({"count":1.5})",
                            R"({"count":3000000000})", R"({"timer":1e300})"})
        EXPECT_THROW(FromJson<Sample>(bad), JsonReadError) << bad;
}

}  // namespace
}  // namespace ct::test
