// A headless world for the customisation components: "color" objects with their own or shared
// materials, packaged textures written into the temporary assets folder, a data folder of its own.
#pragma once

#include <filesystem>
#include <fstream>

#include "platform/render.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "support/HeadlessWorldTest.h"

namespace ct::test {

class CustomFixture : public HeadlessWorldTest {
protected:
    CustomFixture() : HeadlessWorldTest("ct_custom_") {}

    void SetUp() override {
        HeadlessWorldTest::SetUp();
        dataDir = dir / "data";
        world->settings["data-dir"] = dataDir.string();
    }

    // The next run of the game: a new world over the same assets and data folders.
    void Restart() {
        world.reset();
        WorldOptions o;
        o.assetsRoot = dir.string();
        o.logToStderr = false;
        world = std::make_unique<World>(o);
        world->settings["data-dir"] = dataDir.string();
    }

    static std::shared_ptr<Material> NewMaterial(const std::string& name, Color c = Color::White(),
                                                 std::shared_ptr<Texture2D> tex = nullptr) {
        auto m = std::make_shared<Material>("Standard");
        m->name = name;
        m->SetColor("_Color", c);
        if (tex) m->SetMainTexture(std::move(tex));
        return m;
    }
    static std::shared_ptr<Texture2D> Tex(const std::string& name, Color c = Color::White()) {
        auto t = std::make_shared<Texture2D>(4, 4, c);
        t->name = name;
        return t;
    }

    // A present object tagged "color" drawn with `material` (none: no renderer at all).
    GameObject* ColorObject(const std::string& name, std::shared_ptr<Material> material, bool withRenderer = true) {
        GameObject* go = world->CreateGameObject(name);
        go->SetTag("color");
        if (withRenderer) {
            auto* r = go->AddComponent<MeshRenderer>();
            if (material) r->sharedMaterials = {std::move(material)};
        }
        return go;
    }

    // A packaged texture file in the temporary assets folder, as make_content would write it.
    void Packaged(const std::string& name, Color c) {
        std::filesystem::create_directories(dir / "textures");
        std::vector<uint8_t> png = Texture2D(2, 2, c).EncodeToPNG();
        std::ofstream(dir / "textures" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    Button* MakeButton(const std::string& name, GameObject* parent = nullptr) {
        GameObject* go = world->CreateGameObject(name, parent ? &parent->transform : nullptr);
        go->AddComponent<RectTransform>();
        go->AddComponent<Image>();
        return go->AddComponent<Button>();
    }

    std::vector<std::string> LogLines(const std::string& part) const {
        std::vector<std::string> r;
        for (const LogEntry& e : world->log.Entries())
            if (e.text.find(part) != std::string::npos) r.push_back(e.text);
        return r;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step(DT);
    }

    std::filesystem::path dataDir;
};

}  // namespace ct::test
