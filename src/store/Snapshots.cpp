/*
 * Turns an app's message objects into plain value trees and tables, and answers questions about
 * the trees. The from() functions are the way in; for layouts and routes they start a recursive
 * helper at depth 0, and Wire supplies defaults for missing or mistyped fields. The results own
 * their data, while find, hit and hostFrames return pointers into the tree they search, valid only
 * while that tree is kept unchanged.
 */
#include "store/Snapshots.h"

#include "store/Wire.h"

#include <cmath>

namespace mirelto {

namespace {

// Trees deeper than this are cut: the walks below are recursive. A parsed
// message cannot nest further anyway.
constexpr int maxTreeDepth = 256;

// Strict on the shape, lenient on the numbers: three elements give no frame, but [10, 20, "x", 40]
// gives one at 10, 20 with width 0 and height 40.
std::optional<LayoutRect> frameOf(const JSONValue* value)
{
    if (!value || !value->isArray() || value->size() != 4)
        return std::nullopt;
    const JSONArray& a = value->toArray();
    return LayoutRect { Wire::number(&a[0], 0), Wire::number(&a[1], 0), Wire::number(&a[2], 0),
                        Wire::number(&a[3], 0) };
}

LayoutNode layoutNode(const JSONValue& node, int depth)
{
    LayoutNode n;
    n.id = Wire::text(node, u"id");
    n.name = Wire::text(node, u"name", QStringLiteral("?"));
    n.host = Wire::boolean(node, u"host");
    if (const JSONValue* props = node.find(u"props"))
        n.props = *props;
    // A null style is treated like a missing one, so style stays unset; null props, by contrast,
    // replace the default empty object.
    if (const JSONValue* style = node.find(u"style"); style && !style->isNull())
        n.style = *style;
    n.text = Wire::text(node, u"text");
    n.frame = frameOf(node.find(u"frame"));
    // The root has depth 0, so nodes at depth 256 are still kept and lose only their children.
    if (depth < maxTreeDepth)
        for (const JSONValue& child : Wire::list(node, u"children"))
            n.children.push_back(layoutNode(child, depth + 1));
    return n;
}

NavRoute navRoute(const JSONValue& route, int depth)
{
    NavRoute r;
    r.id = Wire::text(route, u"key");
    r.name = Wire::text(route, u"name");
    r.params = route.value(u"params");
    r.focused = Wire::boolean(route, u"focused");
    r.navigator = Wire::text(route, u"navigator", QStringLiteral("stack"));
    if (depth < maxTreeDepth)
        for (const JSONValue& child : Wire::list(route, u"children"))
            r.children.push_back(navRoute(child, depth + 1));
    return r;
}

// Children are searched even when their parent misses the point, since a child's absolute frame
// may reach outside it. With a 100 by 100 host around a 20 by 20 one, area 400 beats 10000; on a
// tie the later node wins, so a child covering its parent exactly is chosen.
void hitIn(const LayoutNode& node, QPointF point, const LayoutNode*& best, double& bestArea)
{
    if (node.host && node.frame && node.frame->contains(point)) {
        const double area = node.frame->area();
        if (!best || area <= bestArea) {
            best = &node;
            bestArea = area;
        }
    }
    for (const LayoutNode& child : node.children)
        hitIn(child, point, best, bestArea);
}

void collectHostFrames(const LayoutNode& node, std::vector<const LayoutNode*>& out)
{
    if (node.host && node.frame && node.frame->width != 0 && node.frame->height != 0)
        out.push_back(&node);
    for (const LayoutNode& child : node.children)
        collectHostFrames(child, out);
}

} // namespace

LayoutRect LayoutRect::normalized() const
{
    LayoutRect r = *this;
    if (r.width < 0) {
        // The origin has to move before the sign flips: x 100 with width -30 becomes x 70 with
        // width 30.
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

bool LayoutRect::contains(QPointF point) const
{
    // Half-open edges give a point on a shared border to one neighbour only: x 10 is outside 0..10
    // and inside 10..20. A zero width or height contains nothing.
    const LayoutRect r = normalized();
    return r.x <= point.x() && point.x() < r.x + r.width && r.y <= point.y() && point.y() < r.y + r.height;
}

double LayoutRect::area() const
{
    // Without normalising, 10 by -5 would give -50 and look smaller than a real area in hitIn.
    const LayoutRect r = normalized();
    return r.width * r.height;
}

LayoutNode LayoutNode::from(const JSONValue& node)
{
    return layoutNode(node, 0);
}

const LayoutNode* LayoutNode::find(const QString& wanted) const
{
    if (id == wanted)
        return this;
    for (const LayoutNode& child : children)
        if (const LayoutNode* found = child.find(wanted))
            return found;
    return nullptr;
}

std::optional<QStringList> LayoutNode::path(const QString& wanted) const
{
    if (id == wanted)
        return QStringList();
    for (const LayoutNode& child : children) {
        if (auto rest = child.path(wanted)) {
            // The list is built while the recursion unwinds, each ancestor putting itself in
            // front: for 1 > 2 > 3, the path to 3 is first empty, then [2], then [1, 2].
            rest->prepend(id);
            return rest;
        }
    }
    return std::nullopt;
}

const LayoutNode* LayoutNode::hit(QPointF point) const
{
    const LayoutNode* best = nullptr;
    double bestArea = 0;
    hitIn(*this, point, best, bestArea);
    return best;
}

std::vector<const LayoutNode*> LayoutNode::hostFrames() const
{
    std::vector<const LayoutNode*> out;
    collectHostFrames(*this, out);
    return out;
}

LayoutSnapshot LayoutSnapshot::from(const JSONValue& message)
{
    LayoutSnapshot s;
    s.date = Wire::date(message, u"ts");
    if (const JSONValue* screen = message.find(u"screen"); screen && screen->isObject())
        s.screen = LayoutSize { Wire::number(*screen, u"width", 0), Wire::number(*screen, u"height", 0) };
    if (const JSONValue* root = message.find(u"root"); root && root->isObject())
        s.root = LayoutNode::from(*root);
    s.nodes = Wire::integer(message, u"nodes", 0);
    s.error = Wire::text(message, u"error");
    return s;
}

NavRoute NavRoute::from(const JSONValue& route)
{
    return navRoute(route, 0);
}

const NavRoute* NavRoute::find(const QString& wanted) const
{
    if (id == wanted)
        return this;
    for (const NavRoute& child : children)
        if (const NavRoute* found = child.find(wanted))
            return found;
    return nullptr;
}

NavSnapshot NavSnapshot::from(const JSONValue& message)
{
    NavSnapshot s;
    for (const JSONValue& route : Wire::list(message, u"routes"))
        s.routes.push_back(NavRoute::from(route));
    s.path = Wire::strings(message, u"path");
    s.error = Wire::text(message, u"error");
    return s;
}

QueryInfo QueryInfo::from(const JSONValue& query)
{
    QueryInfo q;
    q.hash = Wire::text(query, u"hash");
    q.key = query.value(u"key");
    q.status = Wire::text(query, u"status");
    q.fetchStatus = Wire::text(query, u"fetchStatus");
    q.observers = Wire::integer(query, u"observers", 0);
    q.stale = Wire::boolean(query, u"stale");
    // Kept as the raw number, with 0 for a missing time; Wire::date would put the current time
    // there instead.
    q.updatedAt = Wire::number(query, u"updatedAt", 0);
    q.error = Wire::text(query, u"error");
    q.data = query.value(u"data");
    return q;
}

QuerySnapshot QuerySnapshot::from(const JSONValue& message)
{
    QuerySnapshot s;
    for (const JSONValue& query : Wire::list(message, u"queries"))
        s.queries.push_back(QueryInfo::from(query));
    s.total = Wire::integer(message, u"total", qint64(s.queries.size()));
    s.error = Wire::text(message, u"error");
    return s;
}

DbResult DbResult::from(const JSONValue& message)
{
    DbResult r;
    r.id = Wire::text(message, u"id");
    r.name = Wire::text(message, u"name");
    r.columns = Wire::strings(message, u"columns");
    // Elements that are not arrays are dropped, and the fallback total below counts the rows kept:
    // two arrays and an object without a sent total give 2.
    if (const JSONValue* rows = message.find(u"rows"); rows && rows->isArray())
        for (const JSONValue& row : rows->toArray())
            if (row.isArray())
                r.rows.push_back(row.toArray());
    r.total = Wire::integer(message, u"total", qint64(r.rows.size()));
    r.truncated = Wire::boolean(message, u"truncated");
    r.error = Wire::text(message, u"error");
    r.ms = Wire::number(message, u"ms", 0);
    return r;
}

} // namespace mirelto
