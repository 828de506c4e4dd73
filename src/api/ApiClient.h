#pragma once

#include <QObject>

namespace mirelto {

// The API client's own store of requests, collections, environments and
// history. The capture store owns the one instance and uses nothing else of it.
class ApiClient : public QObject {
    Q_OBJECT
public:
    explicit ApiClient(QObject* parent = nullptr);
};

} // namespace mirelto
