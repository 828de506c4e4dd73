#pragma once

#include <QDialog>

#include <map>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mirelto {

class ApiClient;
class ApiMethodTag;
class MiniTag;
class RunStatusIcon;

// The sheet that follows a collection run: one row per request with its
// status, code, duration, error and failed checks, the counts, and Stop, or
// Run again and Close. It keeps nothing of the run; rows follow the store's
// run by request id.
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
    };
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
    void refresh();
    Row* makeRow(const QString& id);

    ApiClient& client_;
    QString runId_;
    QLabel* title_;
    QLabel* passed_;
    QLabel* failed_;
    QWidget* rowsHost_;
    QVBoxLayout* rowsLayout_;
    QPushButton* stop_;
    QPushButton* again_;
    QPushButton* close_;
    std::map<QString, std::unique_ptr<Row>> rows_;
    std::vector<Row*> order_;
};

} // namespace mirelto
