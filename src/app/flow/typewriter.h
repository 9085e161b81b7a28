// Types its own label out: hidden for `delay` seconds, then one character every 0.1 seconds.
// Enabling it again starts over with the label's text at that moment. Characters are whole
// UTF-8 sequences, so emoji and accented letters never show half-written.
#pragma once

#include <string>

#include "platform/ui.h"

namespace ct {

class typewriter : public Component {
public:
    Ref<Text> txt;
    std::string story;
    float delay = 0.3f;

    void OnEnable() override;
    static void Describe(Schema<typewriter>& s);

private:
    Task PlayText();
};

}  // namespace ct
