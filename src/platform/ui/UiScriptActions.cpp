// Script action `click PATH`: a click on the object at PATH through the event system, as a tap on
// it would deliver it, so a button that is not interactable ignores it.
#include "platform/ui.h"

namespace ct {

namespace {

void ActionClick(ScriptEnv& env, const ScriptLine& l) {
    if (l.args.empty()) throw ScriptError("click: missing argument 1");
    std::string path = l.args[0];
    if (!path.empty() && path[0] == '\x01') path.erase(0, 1);
    GameObject* go = env.world.FindByPath(path);
    if (!go) throw ScriptError("click: no object at path '" + path + "'");
    if (!env.world.GetService<EventSystem>().Click(go)) throw ScriptError("click: '" + path + "' cannot be clicked");
}

}  // namespace

CT_SCRIPT_ACTION(click, ActionClick)

}  // namespace ct
