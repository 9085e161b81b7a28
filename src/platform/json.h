// The JSON reader: strict documents, read into plain records.
//
// A document is exactly one JSON value with nothing but white space around it: a NUL byte
// anywhere, a second value or any other trailing text is refused, and so is nesting deeper than
// MAX_JSON_DEPTH arrays and objects (a hostile document cannot exhaust the stack).
//
// A plain record names its members once:
//   static void Describe(JsonFields<Data>& f) { f.Field("Names", &Data::Names); ... }
// FromJson<Data>(text) then fills a fresh record from a JSON object by matching member names to
// field names exactly (case-sensitive); unknown members are ignored, fields without a member keep
// their empty default. A member of the wrong type is refused, naming the member.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace ct {

using Json = nlohmann::json;

constexpr int MAX_JSON_DEPTH = 64;

class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws JsonReadError, with the position of the fault, for anything but one well-formed value.
Json ParseJsonStrict(const std::string& text);

template <class T>
class JsonFields {
public:
    JsonFields& Field(const std::string& name, std::string T::*m) {
        fields_.push_back({name, [m, name](T& r, const Json& v) {
            if (!v.is_string()) throw JsonReadError("member \"" + name + "\" is not a string");
            r.*m = v.get<std::string>();
        }});
        return *this;
    }
    JsonFields& Field(const std::string& name, float T::*m) {
        fields_.push_back({name, [m, name](T& r, const Json& v) {
            if (!v.is_number()) throw JsonReadError("member \"" + name + "\" is not a number");
            double d = v.get<double>();
            if (!std::isfinite(static_cast<float>(d))) throw JsonReadError("member \"" + name + "\" is out of range");
            r.*m = static_cast<float>(d);
        }});
        return *this;
    }
    JsonFields& Field(const std::string& name, int32_t T::*m) {
        fields_.push_back({name, [m, name](T& r, const Json& v) {
            if (!v.is_number_integer()) throw JsonReadError("member \"" + name + "\" is not an integer");
            if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())
                                       : (v.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
                                          v.get<int64_t>() > std::numeric_limits<int32_t>::max()))
                throw JsonReadError("member \"" + name + "\" is out of range");
            r.*m = static_cast<int32_t>(v.get<int64_t>());
        }});
        return *this;
    }

    void Read(T& record, const Json& object) const {
        if (!object.is_object()) throw JsonReadError("the document is not a JSON object");
        for (auto& f : fields_) {
            auto it = object.find(f.name);
            if (it != object.end()) f.read(record, *it);
        }
    }

private:
    struct Entry {
        std::string name;
        std::function<void(T&, const Json&)> read;
    };
    std::vector<Entry> fields_;
};

template <class T>
T FromJson(const std::string& text) {
    static const JsonFields<T> fields = [] {
        JsonFields<T> f;
        T::Describe(f);
        return f;
    }();
    T record{};
    fields.Read(record, ParseJsonStrict(text));
    return record;
}

}  // namespace ct
