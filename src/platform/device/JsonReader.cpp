#include "platform/json.h"

namespace ct {

namespace {
struct TooDeep {
    size_t position;
};
}  // namespace

Json ParseJsonStrict(const std::string& text) {
    // The parser below would stop at a NUL byte as if the text ended there.
    if (size_t nul = text.find('\0'); nul != std::string::npos)
        throw JsonReadError("NUL byte at offset " + std::to_string(nul));
    try {
        // The callback sees each container open with the number of containers around it; the
        // parse stops before a level too many is built.
        return Json::parse(text, [](int depth, Json::parse_event_t event, Json&) {
            if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
                depth + 1 > MAX_JSON_DEPTH)
                throw TooDeep{static_cast<size_t>(depth)};
            return true;
        });
    } catch (const TooDeep&) {
        throw JsonReadError("nesting deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
    } catch (const Json::exception& e) {
        throw JsonReadError(e.what());
    }
}

}  // namespace ct
