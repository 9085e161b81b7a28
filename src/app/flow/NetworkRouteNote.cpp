/*
 * Copies the forced-route note into the label, or hides the object when the note is empty.
 */
#include "app/flow/NetworkRouteNote.h"

#include "platform/connectivity.h"

namespace ct {

void NetworkRouteNote::Start() {
    const std::string& note = world().GetService<Connectivity>().forcedRouteNote();
    if (Text* t = gameObject()->GetComponentInChildren<Text>()) t->text = note.empty() ? "" : "🌐 " + note;
    if (note.empty()) gameObject()->SetActive(false);
}

CT_COMPONENT(NetworkRouteNote)

}  // namespace ct
