/*
 * Describes the tool panels through one constant table that holds each tool's stored key, symbol
 * and the modes that offer it. Lookups by tool index the table with the enum value, while lookups
 * by key scan it. Titles sit in a switch instead because they depend on the interface language at
 * the time of the call. The lists of tools are built from the table on first use and then kept, so
 * they follow its order.
 */
#include "navigation/Tool.h"

#include "localisation/FeatureStrings.h"
#include "localisation/L10n.h"
#include "ui/Symbols.h"

#include <algorithm>

namespace mirelto::Tools {

namespace {

// The two mode flags are independent. The api row has both off, because Page::toolIn sends that
// tool to a backend page.
struct Row {
    Tool tool;
    const char* raw;
    const char* icon;
    bool frontend;
    bool web;
};

// Rows must stand in enum order, since row() finds them by position. More rows than count fail to
// compile, but a forgotten one leaves a zeroed row at the end with null strings, so a new tool
// needs the enum, count and this table changed together.
constexpr std::array<Row, count> rows{{
    {Tool::overview, "overview", "chart.bar.doc.horizontal", true, true},
    {Tool::logs, "logs", "text.alignleft", true, true},
    {Tool::network, "network", "arrow.up.arrow.down", true, true},
    {Tool::api, "api", "paperplane", false, false},
    {Tool::websocket, "websocket", "point.3.connected.trianglepath.dotted", true, true},
    {Tool::rules, "rules", "slider.horizontal.3", true, true},
    {Tool::errors, "errors", "exclamationmark.triangle", true, true},
    {Tool::vitals, "vitals", "gauge.with.dots.needle.67percent", false, true},
    {Tool::performance, "performance", "speedometer", true, true},
    {Tool::layout, "layout", "square.3.layers.3d", true, true},
    {Tool::state, "state", "curlybraces", true, true},
    {Tool::navigation, "navigation", "map", true, true},
    {Tool::queries, "queries", "arrow.triangle.2.circlepath", true, true},
    {Tool::storage, "storage", "externaldrive", true, true},
    {Tool::database, "database", "cylinder.split.1x2", true, true},
    {Tool::cache, "cache", "photo.stack", true, false},
    {Tool::analytics, "analytics", "chart.bar.xaxis", true, true},
    {Tool::push, "push", "bell.badge", true, false},
    {Tool::commands, "commands", "bolt", true, true},
    {Tool::tests, "tests", "checklist", true, true},
}};

// There is no range check: Tool::api has the value 3 and takes the fourth row, and a value outside
// the enum would read past the table.
const Row& row(Tool tool)
{
    return rows[static_cast<size_t>(tool)];
}

// The member pointer selects which flag to test, so both mode lists share this loop and come out
// in table order.
std::vector<Tool> collect(bool Row::*flag)
{
    std::vector<Tool> out;
    for (const Row& r : rows) {
        if (r.*flag)
            out.push_back(r.tool);
    }
    return out;
}

} // namespace

// Copied out of the table once, on the first call; the returned reference stays valid for the rest
// of the run.
const std::array<Tool, count>& allCases()
{
    static const std::array<Tool, count> cases = [] {
        std::array<Tool, count> out{};
        for (size_t i = 0; i < rows.size(); ++i)
            out[i] = rows[i].tool;
        return out;
    }();
    return cases;
}

QString rawValue(Tool tool)
{
    return QString::fromLatin1(row(tool).raw);
}

// Matches exactly and with case, so "Logs" is not found. Unknown text gives nullopt, which
// Page::fromStorageKey relies on to reject stale keys.
std::optional<Tool> fromRawValue(const QString& raw)
{
    for (const Row& r : rows) {
        if (raw == QLatin1String(r.raw))
            return r.tool;
    }
    return std::nullopt;
}

QString icon(Tool tool)
{
    return Symbols::name(row(tool).icon);
}

// Asks for the translation on each call, so the result should not be cached across a language
// change.
QString title(Tool tool)
{
    switch (tool) {
    case Tool::overview:
        return L10n::tr("Overview", "Обзор");
    case Tool::logs:
        return L10n::tr("Logs", "Логи");
    case Tool::network:
        return L10n::tr("Network", "Сеть");
    case Tool::api:
        return L10n::tr("API client", "API-клиент");
    case Tool::websocket:
        return QStringLiteral("WebSocket");
    case Tool::rules:
        return L10n::tr("Rules", "Правила");
    case Tool::errors:
        return L10n::tr("Errors", "Ошибки");
    case Tool::vitals:
        return WL::t("Web Vitals", "Web Vitals");
    case Tool::performance:
        return L10n::tr("Performance", "Производительность");
    case Tool::layout:
        return QStringLiteral("Layout");
    case Tool::state:
        return L10n::tr("State", "Состояние");
    case Tool::navigation:
        return L10n::tr("Navigation", "Навигация");
    case Tool::queries:
        return L10n::tr("Queries", "Запросы");
    case Tool::storage:
        return L10n::tr("Storage", "Хранилище");
    case Tool::database:
        return L10n::tr("Database", "База данных");
    case Tool::cache:
        return L10n::tr("Cache", "Кэш");
    case Tool::analytics:
        return L10n::tr("Analytics", "Аналитика");
    case Tool::push:
        return L10n::tr("Push & links", "Пуши и ссылки");
    case Tool::commands:
        return L10n::tr("Commands", "Команды");
    case Tool::tests:
        return L10n::tr("Tests", "Тесты");
    }
    return {};
}

// Leaves out api and vitals, which gives 18 tools.
const std::vector<Tool>& frontendTools()
{
    static const std::vector<Tool> list = collect(&Row::frontend);
    return list;
}

// Leaves out api, cache and push, which gives 17 tools.
const std::vector<Tool>& webTools()
{
    static const std::vector<Tool> list = collect(&Row::web);
    return list;
}

bool isFrontendTool(Tool tool)
{
    return row(tool).frontend;
}

bool isWebTool(Tool tool)
{
    return row(tool).web;
}

} // namespace mirelto::Tools
