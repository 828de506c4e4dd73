#pragma once

#include "db/DBModels.h"

#include <QString>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace mirelto {

// What a driver operation gives: its value or the error to show.
template <typename T>
class DBResult {
public:
    DBResult(T value) : v_(std::move(value)) { }
    DBResult(DBError error) : v_(std::move(error)) { }

    bool ok() const { return v_.index() == 0; }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    const DBError& error() const { return std::get<1>(v_); }

private:
    std::variant<T, DBError> v_;
};

struct DBDone { };

// One database connection of one kind. Every operation but cancel() runs on
// the session's driver thread, one at a time and in order, and may block
// there as long as it needs.
class DBDriver {
public:
    virtual ~DBDriver() = default;

    // Opens the connection; called once per session.
    virtual DBResult<DBDone> connect() = 0;
    // Runs the whole text (never empty, trimmed): one result per statement.
    virtual DBResult<std::vector<DBResultSet>> execute(const QString& text) = 0;
    // The top nodes of the schema or key tree; an empty filter filters nothing.
    virtual DBResult<std::vector<DBTreeNode>> tree(const QString& filter) = 0;
    // Releases the connection; also on a driver that never connected.
    virtual void close() = 0;

    // Called from the UI thread, out of band, while an operation may be
    // blocked: makes it end soon (a wait is woken, a statement interrupted).
    virtual void cancel() = 0;
};

// Builds the driver of a connection on the driver thread, with the password
// read there. Replaceable, so tests can script a driver.
using DBDriverFactory =
    std::function<std::unique_ptr<DBDriver>(const DBConnection& connection, const QString& password)>;

namespace DBDrivers {
// The driver of the connection's kind in this build.
std::unique_ptr<DBDriver> make(const DBConnection& connection, const QString& password);
} // namespace DBDrivers

} // namespace mirelto
