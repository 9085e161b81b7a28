// The remote configuration document as a plain record: one field per member of the document,
// named exactly as the member (`Names` with a capital N, `trigeredafter` as the server spells it).
#pragma once

#include <cstdint>
#include <string>

#include "platform/json.h"

namespace ct {

struct Data {
    std::string Names;
    std::string idiklanapp;
    std::string banner;
    std::string inters;
    std::string rewards;
    std::string unity_ads;
    std::string starappads;
    std::string fbadsid;
    std::string fb_banner;
    std::string fb_inter;
    std::string fb_reward;
    std::string pesan;
    std::string mopup;
    std::string mopupbanner;
    std::string startapp;
    std::string iklanreaktif;
    std::string inton;
    std::string banneron;
    std::string url1;
    std::string url2;
    std::string url3;
    std::string linkprivacy;
    std::string rewardon;
    float waktutimer = 0;
    std::string redirect;
    std::string linkredirect;
    std::string settingiklan;
    int32_t trigeredafter = 0;

    static void Describe(JsonFields<Data>& f);
};

}  // namespace ct
