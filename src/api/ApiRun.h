#pragma once

#include "api/ApiResponse.h"
#include "api/StepStatus.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace mirelto {

// One run of a collection, one item per request in the collection's order.
struct ApiRun {
    struct Item {
        // The request's id.
        QString id;
        QString name;
        QString method;
        StepStatus status = StepStatus::pending;
        // The response status; 0 until done.
        int code = 0;
        double ms = 0;
        std::optional<QString> error;
        std::vector<ApiCheckResult> checks;

        bool operator==(const Item&) const = default;
    };

    QString id;
    QString collection;
    QString name;
    std::vector<Item> items;
    bool finished = false;
    QDateTime started;

    int passed() const { return count(StepStatus::passed); }
    int failed() const { return count(StepStatus::failed); }

    bool operator==(const ApiRun&) const = default;

private:
    int count(StepStatus status) const
    {
        int n = 0;
        for (const Item& item : items)
            n += item.status == status;
        return n;
    }
};

} // namespace mirelto
