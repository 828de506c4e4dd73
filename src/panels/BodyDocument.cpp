#include "panels/BodyDocument.h"

#include "panels/JSONTreeModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QThreadPool>

#include <algorithm>
#include <deque>
#include <utility>

namespace mirelto {

namespace {

// What JSONValue::parse gives of `text`, read from the UTF-8 it was decoded
// from when that reads alike: its ends, past JSON's blanks, are brackets, so
// trimming either takes the same characters, and the reader refuses bytes
// that are not valid UTF-8 (whose decoding differs), which then go the way
// of the text.
std::optional<JSONValue> parseDecoded(const QString& text, const QByteArray& utf8)
{
    QByteArrayView bytes(utf8);
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!bytes.isEmpty() && blank(bytes.front()))
        bytes = bytes.sliced(1);
    while (!bytes.isEmpty() && blank(bytes.back()))
        bytes.chop(1);
    if (!bytes.isEmpty() && (bytes.front() == '{' || bytes.front() == '[') && (bytes.back() == '}' || bytes.back() == ']')) {
        if (JSONParseResult read = JSONValue::parseBuffer(utf8))
            return std::move(read.value);
    }
    return JSONValue::parse(text);
}

// Large bodies made whole lately, for a view that shows one of them again
// (a new API client pane per selection, the inspector going back to a
// request): finding one is a comparison of texts, making it again a parse
// and a write of megabytes. Used on the main thread only.
class RecentDocuments {
public:
    static constexpr size_t kept = 2;
    // Smaller bodies are made again quickly and would push the large ones out.
    static constexpr qsizetype keptFrom = 512 * 1024;

    std::shared_ptr<const BodyDocument> find(const QString& text, bool readJson)
    {
        if (text.size() < keptFrom)
            return nullptr;
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->readJson == readJson && it->document->text() == text) {
                std::rotate(entries_.begin(), it, it + 1);
                return entries_.front().document;
            }
        }
        return nullptr;
    }

    void add(const std::shared_ptr<const BodyDocument>& document, bool readJson)
    {
        if (!document->complete() || document->text().size() < keptFrom)
            return;
        for (const Entry& e : entries_)
            if (e.document == document)
                return;
        entries_.push_front({document, readJson});
        if (entries_.size() > kept) {
            BodyWorker::releaseLater(std::move(entries_.back().document));
            entries_.pop_back();
        }
    }

private:
    struct Entry {
        std::shared_ptr<const BodyDocument> document;
        bool readJson;
    };
    std::deque<Entry> entries_;
};

RecentDocuments& recentDocuments()
{
    static RecentDocuments recent;
    return recent;
}

} // namespace

BodyDocument::BodyDocument(QString text, bool readJson, const QByteArray& utf8)
    : BodyDocument(std::move(text), readJson, utf8, true)
{
}

BodyDocument::BodyDocument(QString text, bool readJson, const QByteArray& utf8, bool whole) : text_(std::move(text))
{
    if (readJson)
        json_ = utf8.isEmpty() ? JSONValue::parse(text_) : parseDecoded(text_, utf8);
    if (!json_) {
        display_ = text_;
        shownEnd_ = graphemeEnd(display_, shownLimit);
        return;
    }
    if (!whole && writeFirstPart())
        return;
    writeWhole();
}

BodyDocument BodyDocument::firstPart(QString text, bool readJson, const QByteArray& utf8)
{
    return BodyDocument(std::move(text), readJson, utf8, false);
}

BodyDocument BodyDocument::completed() const
{
    BodyDocument whole(*this);
    if (!complete_)
        whole.writeWhole();
    return whole;
}

void BodyDocument::writeWhole()
{
    display_ = JSONTreeModel::fullText(*json_);
    shownEnd_ = graphemeEnd(display_, shownLimit);
    complete_ = true;
}

bool BodyDocument::writeFirstPart()
{
    JSONWriteOptions o;
    o.pretty = true;
    o.escapeSlash = true;
    // Written in growing budgets until the part holds the shown characters
    // and one more, so that the cut is where the whole text's would be.
    for (qsizetype budget = 256 * 1024; budget <= 64 * 1024 * 1024; budget *= 4) {
        o.stopAfterBytes = budget;
        const JSONWriteResult r = json_->write(o);
        // The whole text decides what a tree the writer refuses is shown as.
        if (!r.ok || !r.validUtf8)
            return false;
        if (!r.truncated) {
            display_ = QString::fromUtf8(r.bytes);
            shownEnd_ = graphemeEnd(display_, shownLimit);
            complete_ = true;
            return true;
        }
        QString part = QString::fromUtf8(r.bytes);
        const qsizetype end = graphemeEnd(part, shownLimit);
        if (end < part.size()) {
            display_ = std::move(part);
            shownEnd_ = end;
            complete_ = false;
            return true;
        }
    }
    return false;
}

QString BodyDocument::kindLabel() const
{
    return isJson() ? QStringLiteral("application/json · UTF-8") : QStringLiteral("text · UTF-8");
}

qsizetype BodyDocument::graphemeEnd(const QString& text, qsizetype limit)
{
    // Fewer code units than the limit cannot hold more characters.
    if (text.size() <= limit)
        return text.size();
    // The finder reads its whole text first: give it a window that grows
    // until it holds the limit. A boundary depends only on what precedes it
    // and the character after it, so every boundary before the window's end
    // is the whole text's; the end itself is not one unless the text ends.
    for (qsizetype window = std::min(text.size(), 2 * limit + 64);; window = std::min(text.size(), 2 * window)) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(text).left(window));
        qsizetype count = 0;
        while (count < limit) {
            const qsizetype at = finder.toNextBoundary();
            if (at < 0 || (at >= window && window < text.size()))
                break;
            if (at >= text.size())
                return text.size();
            ++count;
        }
        if (count == limit)
            return finder.position();
        if (window == text.size())
            return text.size();
    }
}

QList<JSONValue::Hit> BodyDocument::lineHits(QStringView text, const QString& query, qsizetype limit)
{
    QList<JSONValue::Hit> hits;
    if (query.isEmpty())
        return hits;
    qsizetype from = 0;
    qint64 number = 0;
    while (from <= text.size() && hits.size() < limit) {
        qsizetype nl = text.indexOf(u'\n', from);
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

BodyWorker::~BodyWorker()
{
    latest_->store(0);
    releaseLater(std::move(document_));
}

void BodyWorker::releaseLater(std::shared_ptr<const BodyDocument> document)
{
    // Freeing the value of a body of megabytes takes as long as reading it:
    // it happens on a worker, and only this holder's copy may be the last.
    if (!document)
        return;
    auto* holder = new std::shared_ptr<const BodyDocument>(std::move(document));
    QThreadPool::globalInstance()->start([holder] { delete holder; });
}

bool BodyWorker::setText(const QString& text, bool readJson, const QByteArray& utf8)
{
    if (document_ && !pendingText_ && document_->text() == text && readJson_ == readJson)
        return false;
    readJson_ = readJson;
    const quint64 generation = ++textGeneration_;
    latest_->store(generation);
    pendingText_ = true;
    pendingWhole_ = true;
    hits_.reset();
    QPointer<BodyWorker> self(this);
    if (std::shared_ptr<const BodyDocument> kept = recentDocuments().find(text, readJson)) {
        // Handed over in a later turn, as a made one is.
        QMetaObject::invokeMethod(
            this,
            [this, generation, kept]() mutable {
                if (generation != textGeneration_)
                    return;
                std::shared_ptr<const BodyDocument> previous = std::exchange(document_, std::move(kept));
                pendingText_ = pendingWhole_ = false;
                Q_EMIT documentReady();
                search();
                releaseLater(std::move(previous));
            },
            Qt::QueuedConnection);
        return true;
    }
    QThreadPool::globalInstance()->start([self, generation, latest = latest_, text, readJson, utf8] {
        auto first = std::make_shared<const BodyDocument>(BodyDocument::firstPart(text, readJson, utf8));
        // Posted to the application, which outlives the worker's owner.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, first]() mutable {
                // A stale body is freed on a worker too.
                if (!self || generation != self->textGeneration_)
                    return releaseLater(std::move(first));
                std::shared_ptr<const BodyDocument> previous = std::exchange(self->document_, first);
                self->pendingText_ = false;
                self->pendingWhole_ = !first->complete();
                recentDocuments().add(first, self->readJson_);
                Q_EMIT self->documentReady();
                self->search();
                // The views have let go of the previous body by now.
                releaseLater(std::move(previous));
            },
            Qt::QueuedConnection);
        if (first->complete() || latest->load() != generation)
            return;
        auto whole = std::make_shared<const BodyDocument>(first->completed());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, whole]() mutable {
                if (!self || generation != self->textGeneration_)
                    return releaseLater(std::move(whole));
                std::shared_ptr<const BodyDocument> part = std::exchange(self->document_, whole);
                self->pendingWhole_ = false;
                recentDocuments().add(whole, self->readJson_);
                Q_EMIT self->completed(part->shownText() != whole->shownText());
                releaseLater(std::move(part));
            },
            Qt::QueuedConnection);
    });
    return true;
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
    const quint64 generation = ++findGeneration_;
    if (!document_ || pendingText_)
        return;
    if (query_.isEmpty()) {
        hits_ = QList<JSONValue::Hit>{};
        Q_EMIT hitsReady();
        return;
    }
    QPointer<BodyWorker> self(this);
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
