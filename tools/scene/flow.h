// The scenes around the game: the two splash gates, the splash with loading, the main menu, and
// the game menu added to the game scene. Part of make_scene.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace flow {

using J = nlohmann::ordered_json;

// Adds objects to a scene before it is written: (scene name, its "objects" list). Other parts of
// make_scene hook in here (the configuration loader of the first splash, ad components).
using SceneHook = std::function<void(const std::string& scene, J& objects)>;

// Scene files in build order, MainGame last ("scenes/Splash.json", ...).
std::vector<std::string> BuildOrder();
// Writes the scenes other than MainGame into `assets`; false if a file could not be written.
bool WriteScenes(const std::filesystem::path& assets, const SceneHook& hook);
// The game scene's pause menu and its loader, as root objects to add to MainGame.
std::vector<J> GameMenuObjects();

}  // namespace flow
