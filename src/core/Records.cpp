/*
 * Converts the application records to and from JSON and computes how long a suppression period
 * lasted. The readers check each field's presence and type before building a record, and return
 * nothing when a required one is unusable. Unknown extra keys are ignored.
 */
#include "core/Records.h"

#include "core/Json.h"

#include <cmath>

namespace qc {

double SuppressionSummary::duration() const {
    double d = end - start;
    // The NaN test is separate because NaN compares false with 0 and would otherwise be returned.
    return (std::isnan(d) || d < 0) ? 0.0 : d;
}

nlohmann::ordered_json toJson(const AppBlurRule& rule) {
    // Each inner pair starts with a string, so the library builds an object rather than an array;
    // ordered_json keeps the keys in the order written here.
    return {{"bundleId", rule.bundleId},
            {"name", rule.name},
            {"iconName", rule.iconName},
            {"isEnabled", rule.isEnabled}};
}

nlohmann::ordered_json toJson(const CustomMeetingApp& app) {
    return {{"bundleId", app.bundleId}, {"name", app.name}};
}

nlohmann::ordered_json toJson(const IgnoredApp& app) {
    return {{"bundleId", app.bundleId}, {"name", app.name}, {"coversCamera", app.coversCamera}};
}

std::optional<AppBlurRule> appBlurRuleFromJson(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    auto bundleId = json::stringField(object, "bundleId");
    auto name = json::stringField(object, "name");
    auto iconName = json::stringField(object, "iconName");
    auto isEnabled = json::boolField(object, "isEnabled");
    // Unlike coversCamera in an ignored application, isEnabled has no fallback: a rule without it
    // is rejected.
    if (!bundleId || !name || !iconName || !isEnabled) return std::nullopt;
    return AppBlurRule{*bundleId, *name, *iconName, *isEnabled};
}

std::optional<CustomMeetingApp> customMeetingAppFromJson(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    auto bundleId = json::stringField(object, "bundleId");
    auto name = json::stringField(object, "name");
    if (!bundleId || !name) return std::nullopt;
    return CustomMeetingApp{*bundleId, *name};
}

std::optional<IgnoredApp> ignoredAppFromJson(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    auto bundleId = json::stringField(object, "bundleId");
    auto name = json::stringField(object, "name");
    if (!bundleId || !name) return std::nullopt;
    bool coversCamera = true;
    // Absent or null keeps the default of true, while a value of another type, such as the number
    // 1, rejects the record.
    if (auto it = object.find("coversCamera"); it != object.end() && !it->is_null()) {
        if (!it->is_boolean()) return std::nullopt;
        coversCamera = it->get<bool>();
    }
    return IgnoredApp{*bundleId, *name, coversCamera};
}

} // namespace qc
