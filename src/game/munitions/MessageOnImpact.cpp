/*
 * Acts on a single contact, with sent as the latch: the body is stopped first, then the message
 * goes out.
 */
#include "game/munitions/MessageOnImpact.h"

namespace ct {

void MessageOnImpact::Describe(Schema<MessageOnImpact>& s) {
    s.Field("message", &MessageOnImpact::message);
    s.Field("freezeOnImpact", &MessageOnImpact::freezeOnImpact);
    s.Private("sent", &MessageOnImpact::sent);
}

void MessageOnImpact::OnCollisionEnter(const Collision&) {
    if (sent) return;
    // Set before anything else happens, so a contact that arises while the receivers act cannot
    // send the message twice.
    sent = true;
    if (freezeOnImpact)
        if (auto* rb = GetComponent<Rigidbody>()) {
            rb->isKinematic = true;
            rb->velocity = {};
            rb->angularVelocity = {};
        }
    gameObject()->SendMessage(message);
}

CT_COMPONENT(MessageOnImpact)

}  // namespace ct
