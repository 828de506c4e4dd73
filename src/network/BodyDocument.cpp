/*
 * Prepares a body for display and searches it without holding up the main thread. BodyDocument
 * does the parsing, formatting and matching; BodyWorker runs that on the global thread pool and
 * posts each result back to the application object's thread, where its own members are changed.
 * Each job carries a generation number, and a result whose number is no longer current is dropped.
 * A new text clears the hits, and its arrival starts the search for the query then set.
 */
#include "network/BodyDocument.h"

#include "panels/JSONTreeModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QThreadPool>

namespace mirelto {

BodyDocument::BodyDocument(QString text, bool readJson) : text_(std::move(text))
{
    if (readJson)
        json_ = JSONValue::parse(text_);
    // The display text can differ from text_, which stays as received. The cut below is therefore
    // measured on the display text.
    display_ = json_ ? JSONTreeModel::fullText(*json_) : text_;
    shownEnd_ = graphemeEnd(display_, shownLimit);
}

QString BodyDocument::kindLabel() const
{
    return isJson() ? QStringLiteral("application/json · UTF-8") : QStringLiteral("text · UTF-8");
}

// Steps over grapheme boundaries so a cut never splits a character. With limit 2 and "e", a
// combining accent, "b", "c", the boundaries are 2 and 3, so it returns 3.
qsizetype BodyDocument::graphemeEnd(const QString& text, qsizetype limit)
{
    // Fewer code units than the limit cannot hold more characters.
    if (text.size() <= limit)
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (count < limit) {
        const qsizetype at = finder.toNextBoundary();
        if (at < 0)
            return text.size();
        ++count;
    }
    return finder.position();
}

// Walks the text line by line without splitting it into a list first. For "a\r\nB" and the query
// "b" it gives one hit with id 0, number "2" and text "B".
QList<JSONValue::Hit> BodyDocument::lineHits(QStringView text, const QString& query, qsizetype limit)
{
    QList<JSONValue::Hit> hits;
    if (query.isEmpty())
        return hits;
    qsizetype from = 0;
    qint64 number = 0;
    while (from <= text.size() && hits.size() < limit) {
        qsizetype nl = text.indexOf(u'\n', from);
        // The last line has no newline; taking the text size here makes the next start size + 1,
        // which ends the loop.
        if (nl < 0)
            nl = text.size();
        QStringView line = text.mid(from, nl - from);
        if (line.endsWith(u'\r'))
            line.chop(1);
        ++number;
        // Case-insensitive in place: no lower-cased copy of a huge line.
        if (line.contains(query, Qt::CaseInsensitive))
            hits.append({qsizetype(hits.size()), QString::number(number), line.toString()});
        from = nl + 1;
    }
    return hits;
}

QList<JSONValue::Hit> BodyDocument::find(const QString& query) const
{
    if (query.isEmpty())
        return {};
    if (json_)
        return json_->search(query.toLower(), hitLimit);
    return lineHits(text_, query);
}

BodyWorker::BodyWorker(QObject* parent) : QObject(parent) {}

void BodyWorker::setText(const QString& text, bool readJson)
{
    // Skips the work when this text is already loaded in the same way. While another text is
    // pending the request must go through, or the pending one would replace it.
    if (document_ && !pendingText_ && document_->text() == text && readJson_ == readJson)
        return;
    readJson_ = readJson;
    const quint64 generation = ++textGeneration_;
    pendingText_ = true;
    hits_.reset();
    QPointer<BodyWorker> self(this);
    // The job works on copies and leaves the worker object alone; the QPointer is tested later, in
    // the posted call, as the worker may be gone by then.
    QThreadPool::globalInstance()->start([self, generation, text, readJson] {
        auto document = std::make_shared<const BodyDocument>(text, readJson);
        // Posted to the application, which outlives the worker's owner.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, document] {
                if (!self || generation != self->textGeneration_)
                    return;
                self->document_ = document;
                self->pendingText_ = false;
                Q_EMIT self->documentReady();
                // Also serves queries set while the text was pending, since search() returned
                // early for them.
                self->search();
            },
            Qt::QueuedConnection);
    });
}

void BodyWorker::setQuery(const QString& query)
{
    if (query == query_ && (hits_ || pendingText_))
        return;
    query_ = query;
    hits_.reset();
    search();
}

void BodyWorker::search()
{
    // Raised before the early returns, so a search still running for an older query or text is
    // dropped even when no new one starts.
    const quint64 generation = ++findGeneration_;
    if (!document_ || pendingText_)
        return;
    // Answers at once, so hitsReady is emitted before setQuery returns.
    if (query_.isEmpty()) {
        hits_ = QList<JSONValue::Hit>{};
        Q_EMIT hitsReady();
        return;
    }
    QPointer<BodyWorker> self(this);
    // The captured shared pointer keeps this document alive while it is searched, even if a newer
    // one replaces it.
    QThreadPool::globalInstance()->start([self, generation, document = document_, query = query_] {
        QList<JSONValue::Hit> hits = document->find(query);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, hits = std::move(hits)] {
                if (!self || generation != self->findGeneration_)
                    return;
                self->hits_ = hits;
                Q_EMIT self->hitsReady();
            },
            Qt::QueuedConnection);
    });
}

} // namespace mirelto
