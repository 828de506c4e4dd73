#pragma once

#include "api/ApiRun.h"

#include <QDialog>

#include <map>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;

namespace mirelto {

class ApiClient;
class ApiMethodTag;
class FrameUpdate;
class MiniTag;
class RunStatusIcon;

// The sheet that follows a collection run: one row per request with its
// status, code, duration, error and failed checks, the counts, and Stop, or
// Run again and Close. It keeps nothing of the run; rows follow the store's
// run by request id. It follows at most once per frame, touching only the
// rows whose item changed; a row is built when it first comes into view. A
// new, finished or cleared run shows at once.
class ApiRunSheet : public QDialog {
    Q_OBJECT
public:
    explicit ApiRunSheet(ApiClient& client, QWidget* parent = nullptr);
    ~ApiRunSheet() override;

    // "Close" and Return once the run is finished: clears the run and closes.
    void closeRun();

    struct Row {
        QString id;
        QWidget* widget = nullptr;
        RunStatusIcon* icon = nullptr;
        ApiMethodTag* method = nullptr;
        QLabel* name = nullptr;
        MiniTag* code = nullptr;
        int codeShown = -1;
        QLabel* duration = nullptr;
        QLabel* error = nullptr;
        QLabel* checks = nullptr;
        // The item as the row shows it.
        ApiRun::Item shown;
        bool fresh = true;
    };
    static constexpr int rowSpacing = 6;
    // What a row not built yet takes: one line.
    static constexpr int estimatedHeight = 34;
    // The row of a request once it came into view.
    const Row* row(const QString& id) const;
    QLabel* title() const { return title_; }
    QLabel* passedLabel() const { return passed_; }
    QLabel* failedLabel() const { return failed_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* runAgainButton() const { return again_; }
    QPushButton* closeButton() const { return close_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void refresh();
    void showItem(Row& row, const ApiRun::Item& item);
    // Builds the rows in view that are not yet; true when it built one.
    bool buildVisible();
    // Places the built rows under each other by the heights known so far.
    void place();
    Row* makeRow(const QString& id);
    void dropRows();

    ApiClient& client_;
    QString runId_;
    bool shownFinished_ = false;
    FrameUpdate* frame_;
    QLabel* title_;
    QLabel* passed_;
    QLabel* failed_;
    QScrollArea* scroll_;
    QWidget* viewport_;
    QWidget* rowsHost_;
    QPushButton* stop_;
    QPushButton* again_;
    QPushButton* close_;
    std::map<QString, std::unique_ptr<Row>> rows_;
    // The row of each item once built, in item order, and each one's height.
    std::vector<Row*> order_;
    std::vector<int> heights_;
};

} // namespace mirelto
