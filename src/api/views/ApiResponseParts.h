#pragma once

#include "api/ApiResponse.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace mirelto {

// The Headers tab: one row per header in the response's order, the name in
// the JSON-key colour beside the selectable value; each row's menu copies
// the value or the whole line.
class ApiHeadersList : public QWidget {
    Q_OBJECT
public:
    // More rows than this are not made; a last line says how many are left.
    static constexpr int rowLimit = 2000;

    explicit ApiHeadersList(const std::vector<std::pair<QString, QString>>& headers, QWidget* parent = nullptr);
    int rows() const { return rows_; }
    // "Copy value" and "Copy line" of a row.
    void copyValue(int row) const;
    void copyLine(int row) const;

private:
    std::vector<std::pair<QString, QString>> headers_;
    int rows_ = 0;
};

// The Checks tab: each result with its status icon, its title and, when
// it failed, what was found; or a note when there are no checks.
class ApiChecksList : public QWidget {
    Q_OBJECT
public:
    explicit ApiChecksList(const std::vector<ApiCheckResult>& checks, QWidget* parent = nullptr);
};

// The Timing tab: a bar per phase scaled against the whole request, the
// total, and a note when the request has no detailed timing.
class ApiTimingChart : public QWidget {
    Q_OBJECT
public:
    explicit ApiTimingChart(const ApiResponse& response, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // Where the bar of each row lies, for tests: the track and the filled part.
    struct Bar {
        QRectF track;
        QRectF fill;
    };
    std::vector<Bar> bars() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF rowRect(int row) const;

    double ms_ = 0;
    bool timed_ = false;
    std::vector<std::pair<QString, std::optional<double>>> rows_;
    std::vector<QColor> colors_;
};

} // namespace mirelto
