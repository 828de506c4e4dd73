#pragma once

#include "panels/FeedFilterModel.h"
#include "store/EventRecords.h"
#include "json/JSONValue.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <optional>

namespace mirelto {

class AppStore;

// The analytics events of the devices in view, narrowed by provider and by
// text over the event name and its parameters, in the store's order; with
// the providers of the events in view, which the filters never narrow.
// Events never change, so the texts searched and shown are made once per
// event, when it arrives.
class AnalyticsModel : public CappedListFilter<AnalyticsEvent> {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        ProviderRole,
        KindRole,
        NameRole,
        DateRole,
        // The one-line parameters text; empty for null parameters.
        ParamsTextRole,
        // The provider's place in the provider list, or -1.
        ProviderIndexRole,
    };

    // Parameters whose texts are longer are searched when asked, not kept.
    static constexpr qsizetype keptSearchBytes = 64 * 1024;
    // What a row writes of its parameters for its one line.
    static constexpr qsizetype paramsTextBytes = 2048;
    static constexpr int paletteSize = 8;

    explicit AnalyticsModel(AppStore& store, QObject* parent = nullptr);
    AnalyticsModel(const CappedList<AnalyticsEvent>& events, InView inView, QObject* parent = nullptr);

    // The selected provider; empty for all.
    QString provider() const { return provider_; }
    void setProvider(const QString& provider);

    // Distinct providers of the events in view, in code-point order.
    const QStringList& providers() const { return providers_; }
    // The place of a provider in that list, or -1.
    int providerIndex(const QString& provider) const;
    // Events of the devices in view, whatever the filters.
    qsizetype eventsInView() const { return inViewCount_; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Compact JSON (sorted keys, no spaces, "/" unescaped), lower-cased; a
    // parameter that cannot be written searches as its preview.
    static QString searchText(const JSONValue& params);
    // The row's one line: empty for null, else compact JSON written only as
    // far as one line can show.
    static QString paramsText(const JSONValue& params);

Q_SIGNALS:
    // The provider list or the count of events in view changed.
    void providersChanged();

protected:
    bool accepts(qsizetype row) const override;
    void beforeRefilter() override;
    void afterFeed() override;

private:
    struct Seen {
        QString provider;
        bool inView = false;
        QString name;
        // Absent when too long to keep.
        std::optional<QString> params;
        QString shown;
    };
    // The texts of the list's row, made when first needed.
    const Seen& seen(qsizetype row) const;
    void trimSeen() const;
    void count(const Seen& s, int delta) const;
    void publishProviders();

    QString provider_;
    QStringList providers_;
    // Aligned with the list's serials from `seenFront_` on.
    mutable std::deque<Seen> seen_;
    mutable qint64 seenFront_ = 0;
    mutable std::map<QString, int, bool (*)(QStringView, QStringView)> counts_{&JSONObject::keyLess};
    mutable qsizetype inViewCount_ = 0;
    mutable bool countsChanged_ = false;
};

} // namespace mirelto
