#pragma once

#include "api/ApiBinding.h"
#include "api/ApiResponse.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

namespace mirelto {

class ApiTextWell;
class JSONValue;
class LinkButton;

// The Checks tab of the request editor: the request's checks with a menu of
// ready-made ones, and its captures into variables. Rows are bound to their
// check or capture by id and edited in place; a write for an id that is no
// longer in the request is dropped.
class ApiChecksEditor : public QWidget {
    Q_OBJECT
public:
    explicit ApiChecksEditor(ApiBinding<ApiRequest> request, QWidget* parent = nullptr);
    ~ApiChecksEditor() override;

    // The request's last response, or none.
    void setResponse(const ApiResponse* response);

    // Appends a check, or the preset at this place of the menu's table.
    void add(const ApiCheck& check);
    void addPreset(int index);
    void addCapture();

    struct CheckRow;
    struct CaptureRow;
    const CheckRow* checkRow(const QString& id) const;
    const CaptureRow* captureRow(const QString& id) const;
    QToolButton* presetsButton() const { return presets_; }
    QLabel* checksNote() const { return checksNote_; }
    QLabel* capturesNote() const { return capturesNote_; }
    QAbstractButton* addCaptureButton() const;
    // Check ids in the order shown, then capture ids.
    QStringList checkIds() const;
    QStringList captureIds() const;

private:
    void refresh();
    void refreshLook();
    CheckRow* makeCheckRow(const QString& id);
    CaptureRow* makeCaptureRow(const QString& id);
    void showCheck(CheckRow& row, const ApiCheck& check);
    void showCapture(CaptureRow& row, const ApiCapture& capture);
    void editCheck(const QString& id, const std::function<void(ApiCheck&)>& change);
    void editCapture(const QString& id, const std::function<void(ApiCapture&)>& change);
    void removeCheck(const QString& id);
    void removeCapture(const QString& id);
    // The last body, parsed once per response and only when asked for.
    const std::optional<JSONValue>& lastBody();

    ApiBinding<ApiRequest> request_;
    std::optional<ApiResponse> response_;
    std::shared_ptr<std::optional<JSONValue>> body_;
    bool bodyRead_ = false;

    QToolButton* presets_;
    QLabel* checksNote_;
    QVBoxLayout* checksLayout_;
    QLabel* capturesNote_;
    QAbstractButton* addCapture_;
    QVBoxLayout* capturesLayout_;
    std::map<QString, std::unique_ptr<CheckRow>> checkRows_;
    std::vector<CheckRow*> checkOrder_;
    std::map<QString, std::unique_ptr<CaptureRow>> captureRows_;
    std::vector<CaptureRow*> captureOrder_;
};

struct ApiChecksEditor::CheckRow {
    QString id;
    QWidget* widget = nullptr;
    QCheckBox* enabled = nullptr;
    QComboBox* kind = nullptr;
    ApiTextWell* path = nullptr;
    QComboBox* op = nullptr;
    ApiTextWell* value = nullptr;
    QComboBox* validator = nullptr;
    ApiTextWell* pattern = nullptr;
    QWidget* gap = nullptr;
    QWidget* schemaBox = nullptr;
    QPlainTextEdit* schema = nullptr;
    QLabel* schemaStatus = nullptr;
    LinkButton* fromLast = nullptr;
    QToolButton* remove = nullptr;
    bool faded = false;
};

struct ApiChecksEditor::CaptureRow {
    QString id;
    QWidget* widget = nullptr;
    QCheckBox* enabled = nullptr;
    ApiTextWell* variable = nullptr;
    QComboBox* source = nullptr;
    ApiTextWell* path = nullptr;
    QToolButton* remove = nullptr;
    bool faded = false;
};

} // namespace mirelto
