// Every registered component type, from its Describe table: each field that a file may set is
// written, changed, read back and written again, and must come back as it was read. A field whose
// reading and writing disagree (a wrong member, a lost component, a codec that drops part of the
// value) shows here without a test of its own.
#include <gtest/gtest.h>

#include <cmath>

#include "Recorder.h"
#include "platform/core/SceneLoader.h"

namespace ct::test {
namespace {

// A different value of the same shape: numbers moved, flags flipped; names, paths and references
// stay (they must name something that exists).
Json Changed(const Json& v) {
    switch (v.type()) {
        case Json::value_t::boolean: return !v.get<bool>();
        case Json::value_t::number_integer: return v.get<int64_t>() + 1;
        case Json::value_t::number_unsigned: return v.get<uint64_t>() + 1;
        case Json::value_t::number_float: return v.get<double>() + 0.5;
        case Json::value_t::array: {
            Json a = Json::array();
            for (auto& e : v) a.push_back(Changed(e));
            return a;
        }
        case Json::value_t::object: {
            Json o = Json::object();
            for (auto& [k, e] : v.items()) o[k] = Changed(e);
            return o;
        }
        default: return v;
    }
}

bool Same(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) return std::fabs(a.get<double>() - b.get<double>()) <= 1e-3 * std::max(1.0, std::fabs(a.get<double>()));
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!Same(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        for (auto& [k, e] : a.items())
            if (!b.contains(k) || !Same(e, b[k])) return false;
        return true;
    }
    return a == b;
}

TEST(DescribedRoundTrip, EveryRegisteredComponentReadsBackWhatItWrites) {
    World w(QuietWorld());
    GameObject* holder = w.CreateGameObject("Probe");
    // Not present, so that no component sets itself up: only the described fields are exercised.
    holder->SetActive(false);
    size_t types = 0, fields = 0, changed = 0;
    for (const TypeInfo* info : TypeRegistry::Get().All()) {
        if (!info->create) continue;
        ++types;
        Component* c = holder->AddComponentByName(info->name);
        ASSERT_NE(c, nullptr) << info->name;
        SaveContext save{w};
        for (const FieldInfo& f : info->fields) {
            if (f.isPrivate) continue;
            ++fields;
            SCOPED_TRACE(info->name + "." + f.name);
            Json written = f.write(c, save);
            Json wanted = Changed(written);
            LoadContext ctx{w, "<round trip>", "Probe", info->name + "." + f.name, {}, {}};
            try {
                ReadDescribedField(f, c, wanted, ctx);
                changed += wanted != written;
            } catch (const LoadError&) {
                // The changed value is out of the field's range: the written one must still read.
                wanted = written;
                try {
                    ReadDescribedField(f, c, wanted, ctx);
                } catch (const LoadError& e) {
                    ADD_FAILURE() << "its own written value does not read back: " << written.dump() << ": " << e.what();
                    continue;
                }
            }
            for (auto& fix : ctx.fixups) fix();
            Json back = f.write(c, save);
            EXPECT_TRUE(Same(wanted, back)) << "read " << wanted.dump() << ", wrote " << back.dump();
        }
    }
    EXPECT_GT(types, 40u);
    EXPECT_GT(fields, 200u);
    EXPECT_GT(changed, fields / 2) << "most fields were tried with a value other than their default";
}

}  // namespace
}  // namespace ct::test
