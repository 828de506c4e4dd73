#pragma once

#include <QObject>
#include <QUuid>

#include <optional>

namespace mirelto {

class AppStore;

// Follows the store's focused device for pages that show its snapshots:
// `idChanged` when another device (or none) becomes the focused one,
// `changed` after anything that may alter it or its connected flag.
class FocusWatch : public QObject {
    Q_OBJECT
public:
    explicit FocusWatch(AppStore& store, QObject* parent = nullptr);

    std::optional<QUuid> id() const { return id_; }
    bool connected() const;

Q_SIGNALS:
    void idChanged();
    void changed();

private:
    void check();

    AppStore& store_;
    std::optional<QUuid> id_;
};

} // namespace mirelto
