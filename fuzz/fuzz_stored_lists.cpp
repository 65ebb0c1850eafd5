// Arbitrary bytes as each stored list and as the session log: launching and switching never crash, and
// a value that does not decode is kept aside byte for byte before anything can overwrite it.
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/Json.h"
#include "core/PrivacyHistory.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "platform/sim/SimPlatform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool decodes(const std::string& key, const qc::Bytes& bytes) {
    using namespace qc;
    if (key == Keys::appBlurRules) return json::decodeList<AppBlurRule>(bytes, appBlurRuleFromJson).has_value();
    if (key == Keys::customMeetingApps)
        return json::decodeList<CustomMeetingApp>(bytes, customMeetingAppFromJson).has_value();
    if (key == Keys::ignoredApps) return json::decodeList<IgnoredApp>(bytes, ignoredAppFromJson).has_value();
    return json::decodeList<PrivacySession>(bytes, privacySessionFromJson).has_value();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const keys[] = {qc::Keys::appBlurRules, qc::Keys::customMeetingApps, qc::Keys::ignoredApps,
                                       qc::Keys::privacySessions};
    // The first byte picks the key; the rest is what the store holds under it.
    const std::string key = keys[data[0] % 4];
    const qc::Bytes stored(data + 1, data + size);

    qc::SimPlatform sim;
    sim.defaults.set(key, stored);
    qc::Services services(sim.platform());
    qc::Composition::registerServices(services);
    qc::Composition::launch(services);
    auto& state = qc::AppState::shared();
    qc::PrivacyHistory::shared();
    if (!decodes(key, stored) && sim.defaults.dataValue(qc::Keys::unreadable(key)) != stored) std::abort();
    // A switch on and off writes the log and the lists again; the copy stays.
    state.isPrivacyActive = true;
    state.isPrivacyActive = false;
    state.appBlurRules = state.appBlurRules();
    if (!decodes(key, stored) && sim.defaults.dataValue(qc::Keys::unreadable(key)) != stored) std::abort();
    return 0;
}
