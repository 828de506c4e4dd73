#pragma once

#include "api/ApiBinding.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace mirelto {

class ApiTextWell;
class CodeEditor;
class StyledButton;

// The table editor of every name/value list of the API client (params,
// headers, form fields, variables), with a trailing blank row for adding and
// a bulk text mode. Keeps no copy of the list: every edit is written at once
// through the binding, and rows follow the model by pair id.
class ApiPairsEditor : public QWidget {
    Q_OBJECT
public:
    ApiPairsEditor(ApiBinding<std::vector<ApiPair>> pairs, QString keyHint, QString valueHint, bool files,
                   QWidget* parent = nullptr);
    ~ApiPairsEditor() override;

    bool bulk() const { return bulk_; }
    // The mode switch: entering bulk mode writes the list as text; leaving
    // it changes nothing.
    void setBulk(bool on);
    // Which rows lost their secret value with the last run; they ask for it.
    void setLost(std::function<bool(const ApiPair&)> lost);
    const ApiPair& ghost() const { return ghost_; }

    // The parts of a row, for the tests and for focus.
    struct Row;
    const Row* row(const QString& id) const;
    QLineEdit* keyField(const QString& id) const;
    QLineEdit* valueField(const QString& id) const;
    CodeEditor* bulkEditor() const { return bulkEditor_; }
    QAbstractButton* modeButton() const;
    // Row ids in the order shown, the ghost last.
    QStringList rowIds() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh(bool force = false);
    void refreshLook();
    Row* makeRow(const QString& id);
    void showRow(Row& row, const ApiPair& pair, bool isGhost);
    void edit(const QString& id, const std::function<void(ApiPair&)>& change);
    void remove(const QString& id);
    void choose(const QString& id);
    void bulkEdited(const QString& text);

    ApiBinding<std::vector<ApiPair>> pairs_;
    QString keyHint_;
    QString valueHint_;
    bool files_;
    std::function<bool(const ApiPair&)> lost_;
    ApiPair ghost_;
    bool bulk_ = false;
    bool tableStale_ = false;

    QPushButton* mode_;
    QStackedWidget* stack_;
    QScrollArea* scroll_;
    QWidget* rowsHost_;
    QVBoxLayout* rowsLayout_;
    CodeEditor* bulkEditor_;
    std::map<QString, std::unique_ptr<Row>> rows_;
    std::vector<Row*> order_;
};

struct ApiPairsEditor::Row {
    QString id;
    QWidget* widget = nullptr;
    QCheckBox* enabled = nullptr;
    ApiTextWell* key = nullptr;
    QToolButton* kind = nullptr;
    ApiTextWell* value = nullptr;
    QWidget* fileArea = nullptr;
    QLabel* fileName = nullptr;
    StyledButton* choose = nullptr;
    QToolButton* remove = nullptr;
    bool ghost = false;
    bool file = false;
    bool faded = false;
};

} // namespace mirelto
