// The remote configuration loader: fetches the configuration document once per run and keeps its
// values in class-wide fields, where the ad front-ends copy their identifiers from. When the
// document cannot be fetched or read, the offline values take its place. The first loader of the
// run stays alive across scene loads; any later one removes itself, so there is one fetch.
#pragma once

#include <cstdint>
#include <string>

#include "app/flow/Data.h"
#include "platform/core.h"

namespace ct {

class json4 : public Component {
public:
    // The document's address; the program option --config-url (setting "config-url") overrides it.
    std::string jsonURL = DEFAULT_URL;
    // Deadlines of the fetch in seconds: to connect, and for the whole request. A server that
    // stalls past them counts as unreachable.
    float connectTimeout = 10;
    float requestTimeout = 30;

    static const std::string DEFAULT_URL;
    static constexpr size_t MAX_BODY_BYTES = 1024 * 1024;  // a longer document is refused

    static Ref<json4> intance;
    // The configuration of this run: empty until the fetch has finished, then remote or offline.
    static std::string nama, id, banner, inter, reward, unity_ads, starappads, fbadsid, fb_banner, fb_inter,
        fb_reward, pesan, mopup, mopupbanner, startapp, iklanreaktif, inton, banneron, url1, url2, url3,
        linkprivacy, rewardon;
    static float waktutimer;
    static std::string redirect, linkredirect, settingiklan;
    static int32_t trigeredafter;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    Task GetData(std::string url);
    void ApplyData(const Data& data);
    void SetFallbackData();

    // Back to the empty state a fresh run starts in (the values are class-wide, so a test that
    // plays several runs in one process starts each with this).
    static void ResetForNewRun();

    static void Describe(Schema<json4>& s);

private:
    bool registered = false;
};

}  // namespace ct
