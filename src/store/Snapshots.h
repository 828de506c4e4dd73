#pragma once

#include "json/JSONValue.h"

#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Snapshots of whole trees and tables an app sends: its screen's layout, its
// navigation state, its data-query cache and answers to database queries.
// Each is read leniently from the app's message object and never fails.

namespace mirelto {

struct LayoutSize {
    double width = 0;
    double height = 0;
    bool operator==(const LayoutSize&) const = default;
};

// A rectangle in screen points; width and height may be negative as sent.
struct LayoutRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // With width and height made non-negative.
    LayoutRect normalized() const;
    // minX <= x < maxX and minY <= y < maxY of the normalised rectangle.
    bool contains(QPointF point) const;
    double area() const;

    bool operator==(const LayoutRect&) const = default;
};

// One element of a layout tree; frames are absolute screen coordinates.
struct LayoutNode {
    QString id;
    QString name = QStringLiteral("?");
    // A native (host) view rather than a component.
    bool host = false;
    JSONValue props = JSONValue::object();
    std::optional<JSONValue> style;
    QString text;
    std::optional<LayoutRect> frame;
    std::vector<LayoutNode> children;

    static LayoutNode from(const JSONValue& node);

    // First node with this id in pre-order.
    const LayoutNode* find(const QString& id) const;
    // Ids from this node down to the target's parent; empty when this node is
    // the target; none when the id is not in the subtree.
    std::optional<QStringList> path(const QString& id) const;
    // The containing host node of smallest area; of equal areas the last in pre-order.
    const LayoutNode* hit(QPointF point) const;
    // Host nodes with a frame of non-zero width and height, in pre-order.
    std::vector<const LayoutNode*> hostFrames() const;

    bool operator==(const LayoutNode&) const = default;
};

struct LayoutSnapshot {
    QDateTime date;
    std::optional<LayoutSize> screen;
    std::optional<LayoutNode> root;
    qint64 nodes = 0;
    QString error;

    static LayoutSnapshot from(const JSONValue& message);

    bool operator==(const LayoutSnapshot&) const = default;
};

struct NavRoute {
    // The route key of the app's navigation library.
    QString id;
    QString name;
    JSONValue params;
    bool focused = false;
    QString navigator = QStringLiteral("stack");
    std::vector<NavRoute> children;

    static NavRoute from(const JSONValue& route);
    const NavRoute* find(const QString& id) const;

    bool operator==(const NavRoute&) const = default;
};

struct NavSnapshot {
    std::vector<NavRoute> routes;
    // Route names from the root to the focused screen.
    QStringList path;
    QString error;

    static NavSnapshot from(const JSONValue& message);

    bool operator==(const NavSnapshot&) const = default;
};

struct QueryInfo {
    QString hash;
    JSONValue key;
    QString status;
    QString fetchStatus;
    qint64 observers = 0;
    bool stale = false;
    // Milliseconds since 1970, as sent.
    double updatedAt = 0;
    QString error;
    JSONValue data;

    static QueryInfo from(const JSONValue& query);
    QString id() const { return hash; }

    bool operator==(const QueryInfo&) const = default;
};

struct QuerySnapshot {
    std::vector<QueryInfo> queries;
    // Queries in the app's cache, which may exceed those sent.
    qint64 total = 0;
    QString error;

    static QuerySnapshot from(const JSONValue& message);

    bool operator==(const QuerySnapshot&) const = default;
};

// The app's answer to a database query; a query under way holds one with ms -1.
struct DbResult {
    QString id;
    QString name;
    QStringList columns;
    std::vector<JSONArray> rows;
    qint64 total = 0;
    bool truncated = false;
    QString error;
    double ms = 0;

    static DbResult from(const JSONValue& message);

    bool operator==(const DbResult&) const = default;
};

} // namespace mirelto
