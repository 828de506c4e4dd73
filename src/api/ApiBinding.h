#pragma once

#include "api/ApiRequest.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace mirelto {

class ApiClient;

// A two-way binding of an editor to a value of a model: a read, a write and
// the model's change signal. Editors keep no copy; they read on change and
// write the whole changed value at once.
template <class T>
struct ApiBinding {
    std::function<T()> read;
    std::function<void(const T&)> write;
    // Calls `slot` whenever the model may have changed, for as long as
    // `context` lives.
    std::function<void(QObject* context, std::function<void()> slot)> observe;

    // The binding of one field of the value.
    template <class F>
    ApiBinding<F> field(F T::*member) const
    {
        ApiBinding<F> out;
        out.read = [read = read, member] { return read().*member; };
        out.write = [read = read, write = write, member](const F& value) {
            T whole = read();
            whole.*member = value;
            write(whole);
        };
        out.observe = observe;
        return out;
    }
};

// The request with this id in the store (the draft or a saved one), written
// with ApiClient::update. A request that is gone reads as a new one and
// takes no writes.
ApiBinding<ApiRequest> requestBinding(ApiClient& client, const QString& id);

} // namespace mirelto
