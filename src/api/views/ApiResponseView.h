#pragma once

#include "api/ApiResponse.h"
#include "api/ApiResponseLogic.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QStackedWidget;

namespace mirelto {

class ApiClient;
class ApiTimingChart;
class BodyView;
class GlassTabs;
class Pill;

// The lower pane of the request editor: what the last send of one request
// returned, or that it is being sent, or that it has not been. It follows
// only the store's sending state and responses, and remakes its parts only
// when the shown response itself changes; a large body is made ready off
// the UI thread.
class ApiResponseView : public QWidget {
    Q_OBJECT
public:
    ApiResponseView(ApiClient& client, const QString& requestId, QWidget* parent = nullptr);
    ~ApiResponseView() override;

    const QString& requestId() const { return requestId_; }
    ApiResponseLogic::Pane pane() const { return pane_; }
    // 0 Body, 1 Headers, 2 Checks, 3 Timing.
    int tab() const { return tab_; }
    void setTab(int tab);

    // Parts, for tests; null while not shown.
    GlassTabs* tabs() const { return tabs_; }
    Pill* statusPill() const { return pill_; }
    QLabel* durationLabel() const { return duration_; }
    QLabel* sizeLabel() const { return size_; }
    QAbstractButton* checksButton() const { return checksButton_; }
    QLabel* capturedLabel() const { return captured_; }
    QAbstractButton* saveButton() const { return save_; }
    QLabel* errorText() const { return errorText_; }
    QLabel* errorURL() const { return errorURL_; }
    BodyView* bodyView() const { return bodyView_; }
    QLabel* image() const { return image_; }
    QLabel* binaryText() const { return binaryText_; }
    QAbstractButton* binarySave() const { return binarySave_; }
    QWidget* headersPage() const;
    QWidget* checksPage() const;
    ApiTimingChart* timingChart() const { return timing_; }
    // The page shown under the tabs, and the body part shown.
    QWidget* currentTabPage() const;
    QWidget* currentBodyPage() const;
    // Whether the shown response's body is ready (made ready and handed on).
    bool bodyPrepared() const { return bodyPrepared_; }
    // How often the pane has been made again for a response; for tests.
    int remakes() const { return remakes_; }

Q_SIGNALS:
    // The shown response's body has been made ready and handed to its part.
    void bodyReady();

private:
    void follow();
    void showResponse(const ApiResponse& response);
    void makeSummary(const ApiResponse& response);
    void makeTabs(const ApiResponse& response);
    void prepareBody(const ApiResponse& response);
    void showBody(const ApiResponseLogic::Body& body);
    void fillTab(int tab);

    ApiClient& client_;
    QString requestId_;
    ApiResponseLogic::Pane pane_ = ApiResponseLogic::Pane::none;
    int tab_ = 0;
    // The response on show (its body bytes shared with the store's).
    std::optional<ApiResponse> shown_;
    quint64 generation_ = 0;
    bool bodyPrepared_ = false;
    // Tabs made for the shown response.
    bool headersMade_ = false;
    bool checksMade_ = false;
    bool timingMade_ = false;
    int remakes_ = 0;

    QStackedWidget* panes_;
    QWidget* sendingPane_;
    QWidget* nonePane_;
    QWidget* responsePane_;
    QWidget* summary_;
    QStackedWidget* detail_;
    QWidget* errorPane_;
    QWidget* tabbedPane_;
    GlassTabs* tabs_ = nullptr;
    QWidget* tabStrip_;
    QStackedWidget* tabPages_;
    QStackedWidget* bodyPages_;
    BodyView* bodyView_;
    QScrollArea* imageScroll_;
    QLabel* image_;
    QWidget* binaryPane_;
    QLabel* binaryText_;
    QAbstractButton* binarySave_;
    QScrollArea* headersScroll_;
    QScrollArea* checksScroll_;
    QScrollArea* timingScroll_;
    ApiTimingChart* timing_ = nullptr;
    Pill* pill_ = nullptr;
    QLabel* duration_ = nullptr;
    QLabel* size_ = nullptr;
    QAbstractButton* checksButton_ = nullptr;
    QLabel* captured_ = nullptr;
    QAbstractButton* save_ = nullptr;
    QLabel* errorText_;
    QLabel* errorURL_;
};

} // namespace mirelto
