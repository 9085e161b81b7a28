/*
 * Spawns one copy per press, however long the button is held, with this object's rotation; without
 * a Prefab a press does nothing.
 */
#include "game/munitions/NukeBomb.h"

#include "platform/input.h"

namespace ct {

void NukeBomb::Describe(Schema<NukeBomb>& s) { s.Field("Prefab", &NukeBomb::Prefab); }

void NukeBomb::Update() {
    if (!world().GetService<Input>().GetButtonDown("Fire1")) return;
    if (Prefab) world().Instantiate(Prefab, transform().position(), transform().rotation());
}

CT_COMPONENT(NukeBomb)

}  // namespace ct
