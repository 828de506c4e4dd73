#include "localisation/FeatureStrings.h"

namespace mirelto {

// English template, then es, fr, cs, tr, el, ar, hi, zh-Hans, ja, ko.
const std::vector<FeatureEntry>& ModelStrings::entries()
{
    static const std::vector<FeatureEntry> list = {
        {"Models",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"Generate models",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"Types for Kotlin, Swift, Java or TypeScript, built from this JSON",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"Style",
         {"", "Style", "", "", "", "", "", "", "", ""}},
        {"Root type",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"All fields optional",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"This body is not valid JSON.",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"Models need a JSON object or an array of objects.",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"Keys become camelCase and keep the original name in the mapping.",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"TypeScript keeps the keys exactly as they arrive.",
         {"", "", "", "", "", "", "", "", "", ""}},
    };
    return list;
}

} // namespace mirelto
