#pragma once

#include "api/ApiSidebarLogic.h"

#include "api/ApiListRows.h"
#include <QHash>
#include <QMultiHash>
#include <QSet>

#include <optional>
#include <vector>

namespace mirelto {

class ApiClient;
class FrameUpdate;

// The collections list of the API client's sidebar as one flat list: the
// draft, then per collection its header, its request rows and, for an empty
// one, its "Add request" row, as the filter and the folds leave them.
//
// It keeps the texts it last saw of every request, so a change of the store
// is compared against them and touches only the rows that differ: renaming
// one request of 100,000 repaints one row; a filter keystroke tests texts
// folded once.
class ApiSidebarModel : public ApiListRows {
    Q_OBJECT
public:
    enum class Kind { draft, header, request, addRequest };
    struct Row {
        Kind kind = Kind::request;
        // Who the row shows, kept while the request or collection stays (a
        // rename keeps it); rows of equal kind and key are the same row.
        quint64 key = 0;
        // Places in the store; checked before use.
        int collection = -1;
        int request = -1;
    };

    explicit ApiSidebarModel(ApiClient& client, QObject* parent = nullptr);

    ApiClient& client() const { return client_; }
    const QString& query() const { return filter_.query(); }
    void setQuery(const QString& query);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const Row* row(int row) const;
    // The request's id for the draft and request rows, else the collection's.
    QString id(int row) const;
    // The row's request (draft and request rows) or collection (header and
    // "Add request" rows) as the store holds it now; null when it is gone.
    const ApiRequest* request(int row) const;
    const ApiCollection* collection(int row) const;
    // The shown title of a draft or request row.
    QString title(int row) const;
    ApiSidebarLogic::Mark mark(int row) const;
    // The first row of that kind and id; -1 when none shows.
    int find(Kind kind, const QString& id) const;

private:
    struct Texts {
        QString id, name, method, url;
        QString title;
        QString foldedTitle, foldedUrl, foldedMethod;
        bool folded = false;
        bool matched = true;
        int row = -1;
        quint64 key = 0;
        void take(const ApiRequest& r);
        bool same(const ApiRequest& r) const { return id == r.id && name == r.name && method == r.method && url == r.url; }
        bool passes(const ApiSidebarLogic::Filter& filter);
    };
    struct Section {
        QString id, name;
        bool open = true;
        int count = 0;
        QString foldedName;
        bool folded = false;
        bool anyMatch = true;
        bool shown = true;
        int row = -1;
        quint64 key = 0;
        std::vector<Texts> requests;
        bool namePasses(const ApiSidebarLogic::Filter& filter);
    };
    // A request (or the header, request -1) whose look changed; section -1
    // is the draft.
    struct Dirty {
        int section;
        int request;
    };

    void collectionsChanged();
    void draftChanged();
    void selectionChanged();
    void markChanged(const QString& id);
    void repaintMarks();
    // Brings the texts in step with the store; true when rows come or go.
    bool sync(std::vector<Dirty>& dirty);
    bool syncSection(Section& s, const ApiCollection& c, int si, bool fresh, std::vector<Dirty>& dirty);
    bool syncDraft(std::vector<Dirty>& dirty);
    // Works out which requests pass and which sections show; true when that
    // differs from before.
    bool refilter(std::vector<Dirty>* only, bool narrower = false);
    void applyRows(const std::vector<Dirty>& dirty);
    void repaint(const std::vector<Dirty>& dirty, int skipFrom = -1, int skipTo = -1);
    void repaintRow(int row);
    int rowOfRequest(const QString& id) const;
    // The draft and request rows of a request id, known again after every
    // change of the rows.
    const QMultiHash<QString, int>& requestRows();

    ApiClient& client_;
    ApiSidebarLogic::Filter filter_;
    std::vector<Section> sections_;
    std::optional<Texts> draft_;
    std::vector<Row> rows_;
    std::optional<QString> selected_;
    quint64 seenSerial_ = 0;
    quint64 nextKey_ = 0;
    // The last mark painted per request id that had one.
    QHash<QString, ApiSidebarLogic::Mark> marks_;
    // Requests whose mark may have changed since the last frame.
    QSet<QString> markDirty_;
    FrameUpdate* marksFrame_;
    QMultiHash<QString, int> requestRows_;
    bool requestRowsKnown_ = false;
};

} // namespace mirelto
