#pragma once

#include "platform/LatestJob.h"
#include "utilities/JSONTool.h"

#include <QAbstractListModel>
#include <QWidget>

class QLabel;
class QListView;
class QStackedWidget;

namespace mirelto {

class CodeBox;
class SegmentedPills;
class ThemedLabel;
class UtilityOutput;

// The rows of a structural diff: "+ path after", "− path before", "~ path before → after".
class JSONDiffModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setItems(std::vector<JSONDiffItem> items);
    const std::vector<JSONDiffItem>& items() const { return items_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<JSONDiffItem> items_;
};

// Format or minify one document; or compare two, live, by path.
class JSONToolView : public QWidget {
    Q_OBJECT
public:
    // Documents longer together than this many UTF-16 units are compared on a worker.
    static constexpr qsizetype workerLimit = 256 * 1024;

    explicit JSONToolView(QWidget* parent = nullptr);

    SegmentedPills* modePicker() const { return mode_; }
    CodeBox* left() const { return left_; }
    CodeBox* before() const { return before_; }
    CodeBox* after() const { return right_; }
    UtilityOutput* output() const { return output_; }
    ThemedLabel* formatError() const { return formatError_; }
    ThemedLabel* diffMessage() const { return diffMessage_; }
    QLabel* counts() const { return counts_; }
    JSONDiffModel* diffModel() const { return model_; }
    void format();
    void minify();

private:
    void showMode();
    void compare();
    void showComparison(JSONComparison comparison);
    void showFormatResult(const UtilityResult& result);

    SegmentedPills* mode_;
    QStackedWidget* pages_;
    CodeBox* left_;
    CodeBox* before_;
    CodeBox* right_;
    UtilityOutput* output_;
    ThemedLabel* formatError_;
    ThemedLabel* diffMessage_;
    QWidget* diffResult_;
    QLabel* counts_;
    JSONDiffModel* model_;
    QListView* list_;
    LatestJob<JSONComparison> job_{this};
};

} // namespace mirelto
