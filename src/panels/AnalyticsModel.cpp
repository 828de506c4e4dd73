/*
 * Filters analytics events by device, provider and text, while keeping a tally of providers that
 * ignores the last two filters. Each event gets one cached entry with its lowered name, search
 * text and display line, held in a deque that follows the list's serials. seen() makes missing
 * entries and counts them, trimSeen() uncounts those whose events have left the list, and
 * publishProviders() turns the tally into the provider list. The refilter and feed hooks bring the
 * cache up to date before they publish.
 */
#include "panels/AnalyticsModel.h"

#include "store/AppStore.h"

namespace mirelto {

AnalyticsModel::AnalyticsModel(AppStore& store, QObject* parent)
    : AnalyticsModel(store.analytics(), inViewOf(store), parent)
{
    followScope(store);
}

AnalyticsModel::AnalyticsModel(const CappedList<AnalyticsEvent>& events, InView inView, QObject* parent)
    : CappedListFilter<AnalyticsEvent>(events, std::move(inView), parent)
{
    refilter();
}

QString AnalyticsModel::searchText(const JSONValue& params)
{
    JSONWriteOptions o;
    const JSONWriteResult r = params.write(o);
    if (!r.ok)
        return params.preview().toLower();
    return QString::fromUtf8(r.bytes).toLower();
}

QString AnalyticsModel::paramsText(const JSONValue& params)
{
    if (params.isNull())
        return {};
    JSONWriteOptions o;
    o.escapeSlash = true;
    o.stopAfterBytes = paramsTextBytes;
    const JSONWriteResult r = params.write(o);
    if (!r.ok)
        return params.preview();
    QString text = QString::fromUtf8(r.bytes);
    // One line: line breaks inside strings are escaped already.
    if (r.truncated)
        text += u'\u2026';
    return text;
}

void AnalyticsModel::setProvider(const QString& provider)
{
    if (provider == provider_)
        return;
    provider_ = provider;
    refilter();
}

int AnalyticsModel::providerIndex(const QString& provider) const
{
    return int(providers_.indexOf(provider));
}

// An entry must be taken out with the same inView it was counted with, or the tally drifts. Two
// events of one provider bring its count to 2; when both are trimmed it reaches 0 and the provider
// is erased, so it leaves the published list.
void AnalyticsModel::count(const Seen& s, int delta) const
{
    if (!s.inView)
        return;
    inViewCount_ += delta;
    countsChanged_ = true;
    auto it = counts_.find(s.provider);
    if (it == counts_.end()) {
        counts_.emplace(s.provider, delta);
        return;
    }
    it->second += delta;
    if (it->second <= 0)
        counts_.erase(it);
}

// Drops entries from the front until the cache starts at the list's first serial. With seenFront_
// at 10 and the list now starting at 13, three entries are uncounted and removed.
void AnalyticsModel::trimSeen() const
{
    const qint64 front = list_.serial(0);
    while (seenFront_ < front && !seen_.empty()) {
        count(seen_.front(), -1);
        seen_.pop_front();
        ++seenFront_;
    }
    // With no entries left, the start jumps over events that came and went unseen; otherwise
    // seen() would compute a negative list row for them.
    if (seen_.empty())
        seenFront_ = std::max(seenFront_, front);
}

const AnalyticsModel::Seen& AnalyticsModel::seen(qsizetype row) const
{
    trimSeen();
    const qint64 serial = list_.serial(row);
    // Entries are found by their offset from seenFront_, so there can be no gaps: every missing
    // one up to the row is made. With seenFront_ at 13 and four entries, asking for serial 18
    // makes 17 and 18 and returns the entry at offset 5.
    while (seenFront_ + qint64(seen_.size()) <= serial) {
        const AnalyticsEvent& e = list_[qsizetype(seenFront_ + qint64(seen_.size()) - list_.serial(0))];
        Seen s;
        s.provider = e.provider;
        s.inView = inView(e.device);
        s.name = e.name.toLower();
        QString search = searchText(e.params);
        if (search.size() <= keptSearchBytes)
            s.params = std::move(search);
        s.shown = paramsText(e.params);
        count(s, +1);
        seen_.push_back(std::move(s));
    }
    return seen_[size_t(serial - seenFront_)];
}

void AnalyticsModel::beforeRefilter()
{
    trimSeen();
    // The devices in view may have changed: count them again.
    counts_.clear();
    inViewCount_ = 0;
    // After trimming, cache and list start at the same serial, so one row number fits both. The
    // texts are kept and only inView is worked out again.
    for (qsizetype row = 0; row < qsizetype(seen_.size()) && row < list_.size(); ++row) {
        Seen& s = seen_[size_t(row)];
        s.inView = inView(list_[row].device);
        count(s, +1);
    }
    // Set by hand because count() skips events out of view: if none were in view, the old
    // providers would stay published.
    countsChanged_ = true;
    for (qsizetype row = 0; row < list_.size(); ++row)
        (void)seen(row);
    publishProviders();
}

void AnalyticsModel::afterFeed()
{
    trimSeen();
    // Asking for the last row makes the entries of all new rows before it too.
    if (list_.size() > 0)
        (void)seen(list_.size() - 1);
    publishProviders();
}

void AnalyticsModel::publishProviders()
{
    if (!countsChanged_)
        return;
    countsChanged_ = false;
    QStringList now;
    now.reserve(qsizetype(counts_.size()));
    for (const auto& [name, n] : counts_)
        now.append(name);
    // Replaced before the signal, so that a slot reading providers() gets the new list. The signal
    // also goes out when only the number of events changed.
    providers_ = std::move(now);
    Q_EMIT providersChanged();
}

bool AnalyticsModel::accepts(qsizetype row) const
{
    const Seen& s = seen(row);
    if (!s.inView)
        return false;
    if (!provider_.isEmpty() && s.provider != provider_)
        return false;
    const QString& q = loweredQuery();
    if (q.isEmpty() || s.name.contains(q))
        return true;
    if (s.params)
        return s.params->contains(q);
    // The text was too long to keep, so it is written again for each such check, after the cheaper
    // tests have failed to settle it.
    return searchText(list_[row].params).contains(q);
}

QVariant AnalyticsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const AnalyticsEvent& e = entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return e.name;
    case IdRole:
        return e.id;
    case ProviderRole:
        return e.provider;
    case KindRole:
        return e.kind;
    case DateRole:
        return e.date;
    case ParamsTextRole:
        // The cache goes by list rows, so the filtered row is mapped back first.
        return seen(sourceRow(index.row())).shown;
    case ProviderIndexRole:
        return providerIndex(e.provider);
    default:
        return {};
    }
}

} // namespace mirelto
