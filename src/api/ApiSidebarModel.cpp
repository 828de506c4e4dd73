/*
 * Keeps a flat row list in step with the client's collections and draft by comparing them with its
 * own copies of the texts. A store signal runs through fixed stages: the copies are brought up to
 * date and the differences collected, the filter is applied to those, and then either the row list
 * is rebuilt or the changed rows are redrawn in place. Rows hold indexes into the copies and the
 * store, so the readers check bounds and ids before handing out store data. Marks and the
 * selection take a separate path that finds rows by request id and repaints them.
 */
#include "api/ApiSidebarModel.h"

#include "api/ApiClient.h"
#include "localisation/L10n.h"
#include "ui/FrameClock.h"

namespace mirelto {

using ApiSidebarLogic::Filter;
using ApiSidebarLogic::Mark;

namespace {

// Past this many changed rows one signal for the whole list is cheaper.
constexpr size_t manyChanges = 256;

// The kind has to be compared too: a collection's header and its "Add request" row both carry the
// section's key.
bool sameRow(const ApiSidebarModel::Row& a, const ApiSidebarModel::Row& b)
{
    return a.kind == b.kind && a.key == b.key;
}

} // namespace

// Leaves key, row and matched alone, so the row keeps its identity and refilter can still compare
// with the earlier result. Clearing folded makes passes() fold the new texts; without that the
// filter would go on testing the old ones.
void ApiSidebarModel::Texts::take(const ApiRequest& r)
{
    id = r.id;
    name = r.name;
    method = r.method;
    url = r.url;
    title = r.title();
    folded = false;
}

// Folding waits for the first filter that isn't empty and is then kept across keystrokes until
// take() brings new texts. One match in the title, URL or method is enough.
bool ApiSidebarModel::Texts::passes(const Filter& filter)
{
    if (filter.empty())
        return true;
    if (!folded) {
        foldedTitle = ApiSidebarLogic::fold(title);
        foldedUrl = ApiSidebarLogic::fold(url);
        foldedMethod = ApiSidebarLogic::fold(method);
        folded = true;
    }
    return filter.inFolded(foldedTitle) || filter.inFolded(foldedUrl) || filter.inFolded(foldedMethod);
}

bool ApiSidebarModel::Section::namePasses(const Filter& filter)
{
    if (filter.empty())
        return true;
    if (!folded) {
        foldedName = ApiSidebarLogic::fold(name);
        folded = true;
    }
    return filter.inFolded(foldedName);
}

ApiSidebarModel::ApiSidebarModel(ApiClient& client, QObject* parent)
    : ApiListRows(parent), client_(client), marksFrame_(new FrameUpdate([this] { repaintMarks(); }, this))
{
    std::vector<Dirty> ignored;
    // With the serial already marked as seen, sync() can't take its single-request shortcut and
    // compares the whole store.
    seenSerial_ = client_.lastCollectionsChange().serial;
    sync(ignored);
    syncDraft(ignored);
    refilter(nullptr);
    applyRows({});
    selected_ = client_.selected();
    for (const auto& [id, response] : client_.responses())
        marks_.insert(id, ApiSidebarLogic::mark(client_, id));
    // Runs after the responses because insert replaces: a request that has an old response and is
    // being sent again ends up as sending.
    for (const QString& id : client_.sending())
        marks_.insert(id, Mark::sending);
    connect(&client_, &ApiClient::collectionsChanged, this, &ApiSidebarModel::collectionsChanged);
    connect(&client_, &ApiClient::draftChanged, this, &ApiSidebarModel::draftChanged);
    connect(&client_, &ApiClient::selectedChanged, this, &ApiSidebarModel::selectionChanged);
    connect(&client_, &ApiClient::requestStateChanged, this, &ApiSidebarModel::markChanged);
}

// MARK: Keeping in step

bool ApiSidebarModel::syncSection(Section& s, const ApiCollection& c, int si, bool fresh, std::vector<Dirty>& dirty)
{
    // True only when rows may come, go or move; a new name or changed texts go into dirty instead.
    // The caller must have s at index si by the time dirty is read.
    bool structure = false;
    const int count = int(c.requests.size());
    if (fresh) {
        s.key = ++nextKey_;
        s.id = c.id;
        s.name = c.name;
        s.open = c.open;
        s.count = count;
        dirty.push_back({si, -1});
    } else if (s.name != c.name || s.open != c.open || s.count != count) {
        if (s.name != c.name) {
            s.name = c.name;
            // The filter also tests the section's name, so its folded form has to be made again.
            s.folded = false;
        }
        structure = s.open != c.open || s.count != count;
        s.open = c.open;
        s.count = count;
        dirty.push_back({si, -1});
    }

    // Requests where they were are compared in place; the first one out of
    // place starts a rebuild of the rest.
    size_t ri = 0;
    const size_t n = c.requests.size();
    for (; ri < n && ri < s.requests.size(); ++ri) {
        const ApiRequest& r = c.requests[ri];
        Texts& t = s.requests[ri];
        if (t.id != r.id)
            break;
        if (!t.same(r)) {
            t.take(r);
            dirty.push_back({si, int(ri)});
        }
    }
    // Both lists ended together, so no request was added, removed or moved. A shorter store list
    // doesn't stop here: it goes on to the rebuild, where the resize drops the surplus.
    if (ri == n && ri == s.requests.size())
        return structure;

    // The tail is moved out so that requests found again keep their keys and folded texts. With A,
    // B, C becoming A, C, B the loop above stops at 1, B and C wait here, and both return in their
    // new order without being marked dirty; whatever isn't claimed is dropped.
    std::vector<Texts> before(std::make_move_iterator(s.requests.begin() + qsizetype(ri)),
                              std::make_move_iterator(s.requests.end()));
    s.requests.resize(ri);
    s.requests.reserve(n);
    std::vector<bool> used(before.size(), false);
    QHash<QString, int> beforeAt;
    for (size_t i = 0; i < before.size(); ++i)
        beforeAt.insert(before[i].id, int(i));
    for (; ri < n; ++ri) {
        const ApiRequest& r = c.requests[ri];
        const auto it = beforeAt.constFind(r.id);
        // The used flag keeps a repeated id from taking the same, already moved-from entry twice;
        // the second one gets a new entry and key.
        if (it != beforeAt.cend() && !used[size_t(*it)]) {
            used[size_t(*it)] = true;
            s.requests.push_back(std::move(before[size_t(*it)]));
            Texts& t = s.requests.back();
            if (!t.same(r)) {
                t.take(r);
                dirty.push_back({si, int(ri)});
            }
        } else {
            Texts t;
            t.take(r);
            t.key = ++nextKey_;
            // Counts as not passing before, so refilter reports a change if the new request
            // passes.
            t.matched = false;
            s.requests.push_back(std::move(t));
            dirty.push_back({si, int(ri)});
        }
    }
    return true;
}

// Tries three ways, cheapest first: one request, then sections compared in place, then a rebuild
// that matches sections by id. Section indexes in dirty are those of the new order.
bool ApiSidebarModel::sync(std::vector<Dirty>& dirty)
{
    const std::vector<ApiCollection>& cols = client_.collections();
    // A change of one request, the next one after the last seen, needs a
    // look at that request only.
    const ApiClient::CollectionsChange change = client_.lastCollectionsChange();
    // If 7 was seen last, 8 describes all that happened since and the shortcut holds; 9 means a
    // change in between went unseen, so everything is compared.
    const bool next = change.serial == seenSerial_ + 1;
    seenSerial_ = change.serial;
    if (next && change.collection >= 0 && size_t(change.collection) < cols.size()
        && cols.size() == sections_.size()) {
        const size_t ci = size_t(change.collection);
        const size_t ri = size_t(change.request);
        Section& s = sections_[ci];
        const std::vector<ApiRequest>& reqs = cols[ci].requests;
        if (s.id == cols[ci].id && ri < reqs.size() && ri < s.requests.size() && s.requests[ri].id == reqs[ri].id) {
            Texts& t = s.requests[ri];
            if (!t.same(reqs[ri])) {
                t.take(reqs[ri]);
                dirty.push_back({int(ci), int(ri)});
            }
            // Same request in the same place, so no row comes or goes on the store's account;
            // whether it still passes the filter is for refilter to say.
            return false;
        }
    }

    bool aligned = cols.size() == sections_.size();
    for (size_t ci = 0; aligned && ci < cols.size(); ++ci)
        aligned = cols[ci].id == sections_[ci].id;
    if (aligned) {
        bool structure = false;
        // |= rather than ||, which would skip the remaining sections after the first true and
        // leave their texts stale.
        for (size_t ci = 0; ci < cols.size(); ++ci)
            structure |= syncSection(sections_[ci], cols[ci], int(ci), false, dirty);
        return structure;
    }

    std::vector<Section> old = std::move(sections_);
    std::vector<bool> taken(old.size(), false);
    QHash<QString, int> oldAt;
    for (size_t i = 0; i < old.size(); ++i)
        oldAt.insert(old[i].id, int(i));
    sections_.clear();
    sections_.reserve(cols.size());
    for (size_t ci = 0; ci < cols.size(); ++ci) {
        const ApiCollection& c = cols[ci];
        const auto it = oldAt.constFind(c.id);
        const bool found = it != oldAt.cend() && !taken[size_t(*it)];
        Section s;
        if (found) {
            taken[size_t(*it)] = true;
            s = std::move(old[size_t(*it)]);
        }
        // The result isn't needed, since a changed section order rebuilds the rows anyway. A
        // section that was found keeps its key, so its header stays the same row after a move.
        syncSection(s, c, int(ci), !found, dirty);
        sections_.push_back(std::move(s));
    }
    return true;
}

// Editing the draft under the same id only marks it dirty. A first draft, or one with another id,
// gets a new key and so counts as a different row.
bool ApiSidebarModel::syncDraft(std::vector<Dirty>& dirty)
{
    const std::optional<ApiRequest>& d = client_.draft();
    if (!d) {
        const bool had = draft_.has_value();
        draft_.reset();
        return had;
    }
    if (draft_ && draft_->same(*d))
        return false;
    const bool structure = !draft_ || draft_->id != d->id;
    if (!draft_)
        draft_.emplace();
    if (structure)
        draft_->key = ++nextKey_;
    draft_->take(*d);
    dirty.push_back({-1, -1});
    return structure;
}

// Without a list it tests everything; with one it tests just the dirty entries. It must follow
// sync, as the entries index the updated sections.
bool ApiSidebarModel::refilter(std::vector<Dirty>* only, bool narrower)
{
    bool changed = false;
    auto test = [&](Texts& t) {
        // What failed a filter this one narrows fails this one too.
        if (narrower && !t.matched)
            return false;
        const bool now = t.passes(filter_);
        changed |= now != t.matched;
        t.matched = now;
        return now;
    };
    auto showSection = [&](Section& s) {
        const bool now = ApiSidebarLogic::sectionShown(s.anyMatch, s.namePasses(filter_), filter_);
        changed |= now != s.shown;
        s.shown = now;
    };
    if (!only) {
        if (draft_)
            test(*draft_);
        for (Section& s : sections_) {
            bool any = false;
            for (Texts& t : s.requests)
                any |= test(t);
            s.anyMatch = any;
            showSection(s);
        }
        return changed;
    }
    // Dirty entries come section by section; each section with one takes a
    // fresh look at its requests once they are all tested.
    int lastSection = -2;
    // Called when the section changes and once more after the loop, for the last section. An entry
    // for a header alone also lands here, which covers renames and removed requests.
    auto settle = [&] {
        if (lastSection < 0)
            return;
        Section& s = sections_[size_t(lastSection)];
        s.anyMatch = std::any_of(s.requests.begin(), s.requests.end(), [&](Texts& t) { return t.matched; });
        showSection(s);
    };
    for (const Dirty& d : *only) {
        if (d.section < 0) {
            if (draft_)
                test(*draft_);
            continue;
        }
        if (d.section != lastSection) {
            settle();
            lastSection = d.section;
        }
        if (d.request >= 0)
            test(sections_[size_t(d.section)].requests[size_t(d.request)]);
    }
    settle();
    return changed;
}

// Builds the wanted list from scratch and notes each shown entry's row number for repaint. Needs
// the results of refilter.
void ApiSidebarModel::applyRows(const std::vector<Dirty>& dirty)
{
    std::vector<Row> next;
    next.reserve(rows_.size());
    if (draft_) {
        // Positions are cleared first, so whatever stays hidden keeps -1 and repaint passes over
        // it.
        draft_->row = -1;
        if (draft_->matched) {
            draft_->row = int(next.size());
            next.push_back({Kind::draft, draft_->key, -1, -1});
        }
    }
    for (size_t si = 0; si < sections_.size(); ++si) {
        Section& s = sections_[si];
        s.row = -1;
        for (Texts& t : s.requests)
            t.row = -1;
        if (!s.shown)
            continue;
        s.row = int(next.size());
        next.push_back({Kind::header, s.key, int(si), -1});
        if (!ApiSidebarLogic::rowsShown(s.open, filter_))
            continue;
        // Decided by the collection being empty, not by the filter: if it has requests and none
        // pass, the header stands alone.
        if (s.requests.empty()) {
            next.push_back({Kind::addRequest, s.key, int(si), -1});
            continue;
        }
        for (size_t ri = 0; ri < s.requests.size(); ++ri) {
            Texts& t = s.requests[ri];
            if (!filter_.empty() && !t.matched)
                continue;
            t.row = int(next.size());
            next.push_back({Kind::request, t.key, int(si), int(ri)});
        }
    }

    // Rows just inserted are drawn with their current texts, so repaint leaves that range out.
    const Inserted in = replaceRows(rows_, std::move(next), sameRow);
    requestRowsKnown_ = false;
    repaint(dirty, in.first, in.first + in.count);
}

void ApiSidebarModel::repaint(const std::vector<Dirty>& dirty, int skipFrom, int skipTo)
{
    if (dirty.empty() || rows_.empty())
        return;
    if (dirty.size() > manyChanges) {
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
        return;
    }
    for (const Dirty& d : dirty) {
        int row = -1;
        if (d.section < 0)
            row = draft_ ? draft_->row : -1;
        else if (d.request < 0)
            row = sections_[size_t(d.section)].row;
        else
            row = sections_[size_t(d.section)].requests[size_t(d.request)].row;
        // With first 3 and count 2, rows 3 and 4 are skipped. The default range of -1 to -1 skips
        // nothing, since any row found is at least 0.
        if (row >= 0 && (row < skipFrom || row >= skipTo))
            repaintRow(row);
    }
}

void ApiSidebarModel::repaintRow(int row)
{
    if (row >= 0 && row < int(rows_.size()))
        Q_EMIT dataChanged(index(row), index(row));
}

// A rename can change the rows without changing the structure: sync returns false, but if the new
// name no longer passes the filter, refilter returns true and the rows are rebuilt. The |= makes
// sure refilter runs in either case.
void ApiSidebarModel::collectionsChanged()
{
    std::vector<Dirty> dirty;
    bool structure = sync(dirty);
    structure |= refilter(&dirty);
    if (structure)
        applyRows(dirty);
    else
        repaint(dirty);
}

void ApiSidebarModel::draftChanged()
{
    // A new draft may take the old one's row.
    requestRowsKnown_ = false;
    std::vector<Dirty> dirty;
    bool structure = syncDraft(dirty);
    structure |= refilter(&dirty);
    if (structure)
        applyRows(dirty);
    else
        repaint(dirty);
}

void ApiSidebarModel::setQuery(const QString& query)
{
    if (query == filter_.query())
        return;
    Filter next(query);
    // Has to be asked before filter_ is replaced, as it compares the new filter with the one the
    // matched flags came from.
    const bool narrower = next.narrows(filter_);
    filter_ = std::move(next);
    refilter(nullptr, narrower);
    // Runs whatever refilter returned: whether a folded section shows its rows also depends on the
    // filter, and refilter doesn't look at that.
    applyRows({});
}

void ApiSidebarModel::selectionChanged()
{
    const std::optional<QString> now = client_.selected();
    if (now == selected_)
        return;
    const std::optional<QString> before = std::exchange(selected_, now);
    for (const std::optional<QString>& id : {before, now}) {
        if (!id)
            continue;
        // An id can have several rows. Entries of equal key lie next to each other in a
        // QMultiHash, so the walk ends at the first other key.
        for (auto row = requestRows().constFind(*id); row != requestRows().cend() && row.key() == *id; ++row)
            repaintRow(*row);
    }
}

// Collects ids in a set until the next frame, so several state changes of one request lead to one
// comparison.
void ApiSidebarModel::markChanged(const QString& id)
{
    markDirty_.insert(id);
    marksFrame_->request();
}

// Compares the mark now with the last one painted and repaints only on a difference. The set is
// emptied first, so ids reported from then on wait for a later frame.
void ApiSidebarModel::repaintMarks()
{
    const QSet<QString> dirty = std::exchange(markDirty_, {});
    for (const QString& id : dirty) {
        const Mark now = ApiSidebarLogic::mark(client_, id);
        const auto it = marks_.constFind(id);
        const Mark before = it == marks_.cend() ? Mark::none : *it;
        if (now == before)
            continue;
        // Marks of none are dropped, since a missing entry already reads as none.
        if (now == Mark::none)
            marks_.remove(id);
        else
            marks_.insert(id, now);
        for (auto row = requestRows().constFind(id); row != requestRows().cend() && row.key() == id; ++row)
            repaintRow(*row);
    }
}

// Built on first use after the rows change, so a run of changes with no lookup between them costs
// nothing here.
const QMultiHash<QString, int>& ApiSidebarModel::requestRows()
{
    if (!requestRowsKnown_) {
        requestRows_.clear();
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].kind == Kind::request || rows_[i].kind == Kind::draft)
                requestRows_.insert(id(int(i)), int(i));
        requestRowsKnown_ = true;
    }
    return requestRows_;
}

// MARK: Reading

int ApiSidebarModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

// The pointer leads into rows_ and must not be kept across a change of the rows.
const ApiSidebarModel::Row* ApiSidebarModel::row(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? &rows_[size_t(row)] : nullptr;
}

// The store may have moved on before this model hears of it, so the id at the stored place must
// match the copy's id; otherwise the result is null rather than some other request.
const ApiRequest* ApiSidebarModel::request(int i) const
{
    const Row* r = row(i);
    if (!r)
        return nullptr;
    if (r->kind == Kind::draft) {
        const std::optional<ApiRequest>& d = client_.draft();
        return d && draft_ && d->id == draft_->id ? &*d : nullptr;
    }
    if (r->kind != Kind::request)
        return nullptr;
    const std::vector<ApiCollection>& cols = client_.collections();
    if (r->collection < 0 || size_t(r->collection) >= cols.size())
        return nullptr;
    const std::vector<ApiRequest>& reqs = cols[size_t(r->collection)].requests;
    if (r->request < 0 || size_t(r->request) >= reqs.size() || reqs[size_t(r->request)].id != id(i))
        return nullptr;
    return &reqs[size_t(r->request)];
}

const ApiCollection* ApiSidebarModel::collection(int i) const
{
    const Row* r = row(i);
    if (!r || (r->kind != Kind::header && r->kind != Kind::addRequest))
        return nullptr;
    const std::vector<ApiCollection>& cols = client_.collections();
    if (r->collection < 0 || size_t(r->collection) >= cols.size() || cols[size_t(r->collection)].id != id(i))
        return nullptr;
    return &cols[size_t(r->collection)];
}

// Answers from the model's own copies, which is what lets request() and collection() check the
// store against it.
QString ApiSidebarModel::id(int i) const
{
    const Row* r = row(i);
    if (!r)
        return {};
    if (r->kind == Kind::draft)
        return draft_ ? draft_->id : QString();
    if (r->collection < 0 || size_t(r->collection) >= sections_.size())
        return {};
    const Section& s = sections_[size_t(r->collection)];
    if (r->kind != Kind::request)
        return s.id;
    return r->request >= 0 && size_t(r->request) < s.requests.size() ? s.requests[size_t(r->request)].id : QString();
}

QString ApiSidebarModel::title(int i) const
{
    const Row* r = row(i);
    if (!r)
        return {};
    if (r->kind == Kind::draft)
        return draft_ ? draft_->title : QString();
    if (r->kind == Kind::request && r->collection >= 0 && size_t(r->collection) < sections_.size()) {
        const std::vector<Texts>& reqs = sections_[size_t(r->collection)].requests;
        if (r->request >= 0 && size_t(r->request) < reqs.size())
            return reqs[size_t(r->request)].title;
    }
    return {};
}

// Asks the client for the current mark; marks_ only serves to detect changes.
Mark ApiSidebarModel::mark(int i) const
{
    const Row* r = row(i);
    if (!r || (r->kind != Kind::request && r->kind != Kind::draft))
        return Mark::none;
    return ApiSidebarLogic::mark(client_, id(i));
}

// Walks the rows in order. The kind matters because a header and its "Add request" row give the
// same id.
int ApiSidebarModel::find(Kind kind, const QString& id) const
{
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].kind == kind && this->id(int(i)) == id)
            return int(i);
    }
    return -1;
}

// Request titles come from the copies, while header names and tooltips are read from the store and
// come back empty if the item has gone.
QVariant ApiSidebarModel::data(const QModelIndex& index, int role) const
{
    const Row* r = row(index.row());
    if (!r || index.column() != 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (r->kind) {
        case Kind::draft:
        case Kind::request: return title(index.row());
        case Kind::header: {
            const ApiCollection* c = collection(index.row());
            return c ? ApiSidebarLogic::collectionTitle(c->name) : QVariant();
        }
        case Kind::addRequest: return L10n::tr("Add request", "Добавить запрос");
        }
        return {};
    case Qt::ToolTipRole:
        if (const ApiRequest* req = request(index.row()))
            return req->url;
        return {};
    default: return {};
    }
}

} // namespace mirelto
