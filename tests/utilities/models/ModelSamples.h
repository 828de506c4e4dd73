#pragma once

#include <QString>

#include <vector>

namespace mirelto::test {

// Sample bodies whose generated code the renderer tests compare and compile:
// the worked example and one document per kind of awkward field.
struct ModelSample {
    const char* name;
    const char* json;
    // How many arrays stand around the root objects.
    int arrayDepth = 0;
};

inline const std::vector<ModelSample>& modelSamples()
{
    static const std::vector<ModelSample> samples{
        {"worked", R"({"id": 7, "first_name": "Ann", "email": null, "address": {"city": "Oslo"},
                      "items": [{"id": 1, "name": "a"}, {"id": 2.5}]})"},
        // Keys present in some elements only, null in some, and a nested copy of an element's shape.
        {"optional", R"([{"id": 1, "note": null, "score": 2, "tags": ["a"], "on": true},
                         {"id": 2, "score": null, "tags": [], "extra": {"deep": [1, null]}},
                         {"id": 3, "score": 4.5, "on": false, "extra": {"deep": []}}])",
         1},
        {"long", R"({"big": 3000000000, "small": 2147483647, "huge": 123456789012345678, "neg": -2147483649,
                    "ids": [1, 3000000000]})"},
        {"conflicting", R"([{"v": 1, "list": [1, "a"], "nulls": [null, null]}, {"v": "x", "list": [], "nulls": []}])", 1},
        {"keywords", R"({"fun": 1, "default": 2, "class": 3, "val": "v", "is": true, "isActive": false, "active": true,
                        "record": {"when": 1}, "data": {"type": "t"}, "type": {"error": {}}, "user_id": 1, "userId": 2,
                        "ID": 3, "id": 4})"},
        {"quoted", R"({"a\"b": 1, "back\\slash": 2, "user-name": "x", "user_name": "y", "$meta": 1, "3d": {"x": 1},
                      "with space": [{"k": 1}], "имя": "кот", "dot.ted": null, "@type": "t"})"},
        {"nested", R"([[{"grid": [[{"cell": 1}], [{"cell": 2, "mark": "x"}]], "empty": {}, "billing": {"city": "a"},
                        "shipping": {"city": "b"}, "users": [{"name": "n"}], "user": {"name": "m"}}]])",
         2},
    };
    return samples;
}

} // namespace mirelto::test
