// A bounded, seeded fuzzing run over the loader: mutated copies of the committed scene, template
// and mesh files either load or are refused with a load error naming the file. Longer runs by
// hand: see the libFuzzer target in tools/fuzz_loader.cpp.
#include <gtest/gtest.h>

#include <fstream>

#include "LoaderFuzz.h"
#include "support/TempDir.h"

namespace ct::test {
namespace {

TEST(LoaderFuzz, MutatedSceneTemplateAndMeshFilesLoadOrAreRefusedCleanly) {
    TempDir dir;
    // The game scene is left out for time: its parts are the templates and meshes here.
    auto corpus = fuzz::Corpus(std::filesystem::path(CT_SOURCE_DIR) / "assets", 64 * 1024);
    ASSERT_GT(corpus.size(), 20u);
    for (const auto& [kind, text] : corpus) ASSERT_TRUE(fuzz::LoadOne(kind, text, dir.path()).loaded) << text.substr(0, 200);
    fuzz::Mutator mutator(20261223);
    const size_t ROUNDS = 160;
    size_t loaded = 0, refused = 0, findings = 0;
    for (size_t i = 0; i < ROUNDS; ++i) {
        const auto& [kind, text] = corpus[i % corpus.size()];
        std::string input = mutator.Mutate(text);
        fuzz::Outcome o = fuzz::LoadOne(kind, input, dir.path());
        (o.loaded ? loaded : refused)++;
        if (o.sound) continue;
        std::string keep = (std::filesystem::temp_directory_path() / ("cratertown-fuzz-finding-" + std::to_string(i) + ".json")).string();
        std::ofstream(keep, std::ios::binary) << input;
        ADD_FAILURE() << "round " << i << ": " << o.message << " (input kept in " << keep << ")";
        if (++findings >= 5) break;
    }
    EXPECT_GT(loaded, ROUNDS / 20) << "the mutations still let some files through";
    EXPECT_GT(refused, ROUNDS / 4) << "the mutations reach the loader's errors";
}

}  // namespace
}  // namespace ct::test
