#pragma once

#include "json/JSONValue.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace mirelto {

// One body made ready to show: its JSON value when it is a JSON array or
// object, the text shown for it (JSON written pretty with sorted keys), where
// that text is cut for the text view, and its finds. Immutable once made, so
// it can be made and searched on a worker thread. A large JSON body is made
// in two steps: first with its display text written only as far as the text
// view shows it, so that the first screen need not wait for the rest.
class BodyDocument {
public:
    // User-perceived characters the text view takes at most.
    static constexpr qsizetype shownLimit = 200'000;
    static constexpr qsizetype hitLimit = 300;

    // `readJson` false takes any text as plain text (a binary frame's
    // rendering, say). `utf8`, when given, is the UTF-8 the text was decoded
    // from, which the JSON is then read from without encoding the text again.
    explicit BodyDocument(QString text, bool readJson = true, const QByteArray& utf8 = {});
    // The body with its display text written only past the shown part; the
    // whole of it when that is no more.
    static BodyDocument firstPart(QString text, bool readJson = true, const QByteArray& utf8 = {});
    // This body with its whole display text.
    BodyDocument completed() const;

    const QString& text() const { return text_; }
    const std::optional<JSONValue>& json() const { return json_; }
    bool isJson() const { return json_.has_value(); }
    // Whether the display text is whole; before, it holds the shown text and
    // a little more, and finds still search the whole body.
    bool complete() const { return complete_; }
    // The whole text to show and to copy, once complete.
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
    BodyDocument(QString text, bool readJson, const QByteArray& utf8, bool whole);
    bool writeFirstPart();
    void writeWhole();

    QString text_;
    std::optional<JSONValue> json_;
    QString display_;
    qsizetype shownEnd_ = 0;
    bool complete_ = true;
};

// Makes body documents and finds on a worker thread and hands the newest
// result to the main thread; a newer text or query supersedes older ones,
// whose results are dropped. A document comes first with the part of its
// display text that is shown, then whole.
class BodyWorker : public QObject {
    Q_OBJECT
public:
    explicit BodyWorker(QObject* parent = nullptr);
    ~BodyWorker() override;

    // Lets go of a document on a worker thread.
    static void releaseLater(std::shared_ptr<const BodyDocument> document);

    // False when the text is the one already taken. `utf8` as BodyDocument takes it.
    bool setText(const QString& text, bool readJson = true, const QByteArray& utf8 = {});
    void setQuery(const QString& query);
    const std::shared_ptr<const BodyDocument>& document() const { return document_; }
    const QString& query() const { return query_; }
    // The hits of the current query over the current document, once found.
    const std::optional<QList<JSONValue::Hit>>& hits() const { return hits_; }
    // Whether the document (with its whole display text) or the hits are
    // still to come.
    bool busy() const { return pendingWhole_ || firstScreenBusy(); }
    // Whether what the first screen needs is still to come: the document's
    // first part, and the hits of a query.
    bool firstScreenBusy() const { return pendingText_ || (!query_.isEmpty() && !hits_); }

Q_SIGNALS:
    // A new document, maybe not yet complete.
    void documentReady();
    // The current document made complete; `shownChanged` when its shown text
    // is not the first part's.
    void completed(bool shownChanged);
    void hitsReady();

private:
    void search();

    std::shared_ptr<const BodyDocument> document_;
    QString query_;
    std::optional<QList<JSONValue::Hit>> hits_;
    quint64 textGeneration_ = 0;
    // The newest generation, read by the worker to skip writing a whole
    // display text that nobody will see.
    std::shared_ptr<std::atomic<quint64>> latest_ = std::make_shared<std::atomic<quint64>>(0);
    quint64 findGeneration_ = 0;
    bool pendingText_ = false;
    bool pendingWhole_ = false;
    bool readJson_ = true;
};

} // namespace mirelto
