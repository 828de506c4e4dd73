#pragma once

#include "store/JSONValue.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace mirelto {

// One body made ready to show: its JSON value when it is a JSON array or
// object, the text shown for it (JSON written pretty with sorted keys), where
// that text is cut for the text view, and its finds. Immutable once made, so
// it can be made and searched on a worker thread.
class BodyDocument {
public:
    // User-perceived characters the text view takes at most.
    static constexpr qsizetype shownLimit = 200'000;
    static constexpr qsizetype hitLimit = 300;

    // `readJson` false takes any text as plain text (a binary frame's
    // rendering, say).
    explicit BodyDocument(QString text, bool readJson = true);

    const QString& text() const { return text_; }
    const std::optional<JSONValue>& json() const { return json_; }
    bool isJson() const { return json_.has_value(); }
    // The whole text to show and to copy.
    const QString& displayText() const { return display_; }
    // Whether the display text passes the limit, and its first part within it.
    bool truncated() const { return shownEnd_ < display_.size(); }
    QStringView shownText() const { return QStringView(display_).left(shownEnd_); }
    // "application/json · UTF-8" or "text · UTF-8".
    QString kindLabel() const;

    // The hits of a query: a JSON body through its tree, any other by lines
    // numbered from 1. An empty query finds nothing; blanks count.
    QList<JSONValue::Hit> find(const QString& query) const;
    // The line hits of a text, lines split at LF and CRLF.
    static QList<JSONValue::Hit> lineHits(QStringView text, const QString& query, qsizetype limit = hitLimit);
    // Where the first `limit` user-perceived characters of a text end.
    static qsizetype graphemeEnd(const QString& text, qsizetype limit);

private:
    QString text_;
    std::optional<JSONValue> json_;
    QString display_;
    qsizetype shownEnd_ = 0;
};

// Makes body documents and finds on a worker thread and hands the newest
// result to the main thread; a newer text or query supersedes older ones,
// whose results are dropped.
class BodyWorker : public QObject {
    Q_OBJECT
public:
    explicit BodyWorker(QObject* parent = nullptr);
    ~BodyWorker() override;

    // Lets go of a document on a worker thread.
    static void releaseLater(std::shared_ptr<const BodyDocument> document);

    void setText(const QString& text, bool readJson = true);
    void setQuery(const QString& query);
    const std::shared_ptr<const BodyDocument>& document() const { return document_; }
    const QString& query() const { return query_; }
    // The hits of the current query over the current document, once found.
    const std::optional<QList<JSONValue::Hit>>& hits() const { return hits_; }
    bool busy() const { return pendingText_ || (!query_.isEmpty() && !hits_); }

Q_SIGNALS:
    void documentReady();
    void hitsReady();

private:
    void search();

    std::shared_ptr<const BodyDocument> document_;
    QString query_;
    std::optional<QList<JSONValue::Hit>> hits_;
    quint64 textGeneration_ = 0;
    quint64 findGeneration_ = 0;
    bool pendingText_ = false;
    bool readJson_ = true;
};

} // namespace mirelto
