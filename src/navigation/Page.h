#pragma once

#include "navigation/AppMode.h"
#include "navigation/Tool.h"
#include "navigation/BackendTool.h"

#include <QString>

#include <optional>
#include <variant>

namespace mirelto {

class Defaults;

// What the main window shows: a frontend tool, an app plugin, a backend tool
// or a web tool. Pages compare by kind and payload.
class Page {
public:
    enum class Kind { tool = 0, plugin = 1, backend = 2, web = 3 };

    static Page tool(Tool t) { return Page(Kind::tool, t); }
    static Page plugin(const QString& id) { return Page(id); }
    static Page backend(BackendTool t) { return Page(t); }
    static Page web(Tool t) { return Page(Kind::web, t); }

    Kind kind() const { return kind_; }
    // The tool of a tool or web page.
    std::optional<Tool> toolValue() const;
    std::optional<BackendTool> backendValue() const;
    // The id of a plugin page.
    QString pluginId() const;

    AppMode mode() const;
    QString storageKey() const;
    static std::optional<Page> fromStorageKey(const QString& key);

    // The remembered page of a mode, else the mode's default page.
    static Page last(AppMode mode, const Defaults& defaults);
    static Page last(AppMode mode);
    // The page the main window opens with.
    static Page initial(const Defaults& defaults);
    static Page initial();
    // The page that shows a tool in a mode.
    static Page toolIn(Tool tool, AppMode mode);
    // Remembers the page as the last of its mode and its mode as the last mode.
    static void remember(const Page& page, Defaults& defaults);
    static void remember(const Page& page);

    bool operator==(const Page& other) const = default;

private:
    Page(Kind kind, Tool t) : kind_(kind), payload_(t) {}
    explicit Page(const QString& id) : kind_(Kind::plugin), payload_(id) {}
    explicit Page(BackendTool t) : kind_(Kind::backend), payload_(t) {}

    Kind kind_;
    std::variant<Tool, QString, BackendTool> payload_;
};

// The mode of an optional page; no page counts as frontend.
AppMode modeOf(const std::optional<Page>& page);

size_t qHash(const Page& page, size_t seed = 0);

} // namespace mirelto
