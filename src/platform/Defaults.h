#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace mirelto {

// The per-user "user defaults" store: typed values under dotted keys, kept in
// one JSON file shared by the application and the --mcp bridge process.
// A value read with the wrong type is absent, so callers can ask "is the
// stored value a number" simply by reading a number.
class Defaults {
public:
    using Value = std::variant<QString, double, bool, QByteArray>;

    // A store backed by the file at `path`; an empty path keeps it in memory.
    explicit Defaults(QString path = {});

    // The process-wide store (MirelTo/defaults.json in the user's config folder).
    static Defaults& standard();
    // Replaces the process-wide store; tests install an in-memory one.
    static void setStandard(std::shared_ptr<Defaults> store);
    static QString standardPath();

    std::optional<QString> string(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<Value> value(const QString& key) const;
    bool contains(const QString& key) const;
    QStringList keys() const;

    void setString(const QString& key, const QString& value);
    void setNumber(const QString& key, double value);
    void setBool(const QString& key, bool value);
    void setData(const QString& key, const QByteArray& value);
    void set(const QString& key, const Value& value);
    void remove(const QString& key);

    // Picks up what another process wrote since the last read or write.
    void reload();

    QString path() const { return path_; }
    // The last problem with the file (unreadable and set aside, or not
    // writable); empty when there is none.
    QString notice() const;

private:
    void loadLocked();
    void refreshLocked();
    void saveLocked();

    QString path_;
    mutable std::mutex mutex_;
    std::map<QString, Value> values_;
    QDateTime loadedStamp_;
    qint64 loadedSize_ = -1;
    QString notice_;
};

} // namespace mirelto
