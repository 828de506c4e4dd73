#pragma once

#include "ui/IdleHint.h"
#include "json/JSONValue.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace mirelto {

// A network rule: what the apps' network layer does with the requests it
// matches. The apps apply the rules; this program keeps, edits and sends them.
struct NetRule {
    enum class Action { mock, breakpoint, delay, fail };

    QString id;
    bool enabled = true;
    QString name;
    QString method = QStringLiteral("*");
    QString url;
    Action action = Action::mock;
    qint64 status = 200;
    QString headers = QStringLiteral("Content-Type: application/json");
    QString body;
    qint64 delayMs = 0;
    bool onRequest = true;
    bool onResponse = false;
    QString error = QStringLiteral("Network request failed");

    // A new rule with a fresh id and the defaults above.
    static NetRule make();

    static QString rawValue(Action action);
    static std::optional<Action> actionFromRaw(const QString& raw);
    // The actions in the order pickers and menus list them.
    static constexpr std::array<Action, 4> allActions{Action::mock, Action::breakpoint, Action::delay, Action::fail};
    // Display texts of an action, in the interface language.
    static QString actionTitle(Action action);
    static QString actionGuideText(Action action);

    // The name, else the URL pattern, else "Any URL".
    QString title() const;
    // The tips the rule editor offers for this rule.
    std::vector<IdleHint> idleHints() const;

    // The stored form: all thirteen members.
    JSONValue toJson() const;
    // Every member is required with its exact JSON type; anything else gives none.
    static std::optional<NetRule> fromJson(const JSONValue& value);
    // A list decodes as a whole: one bad rule makes the list undecodable.
    static std::optional<std::vector<NetRule>> listFromJson(const JSONValue& value);
    // A list read rule by rule, for stored lists that must not be lost
    // whole: the rules that decode, in order, and how many did not.
    struct Salvaged {
        std::vector<NetRule> rules;
        qsizetype unreadable = 0;
        // The value was not an array at all.
        bool notAList = false;
    };
    static Salvaged salvageList(const JSONValue& value);
    static JSONValue listToJson(const std::vector<NetRule>& rules);

    // The form sent to apps: no "name", headers as an object.
    JSONValue wire() const;

    friend bool operator==(const NetRule&, const NetRule&) = default;
};

} // namespace mirelto
