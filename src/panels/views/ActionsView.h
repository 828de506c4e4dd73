#pragma once

#include <QWidget>

#include <optional>

class QListView;
class QStackedWidget;

namespace mirelto {

class ActionDetail;
class ActionsModel;
class AppStore;
class CodeEditor;
class FilterBar;
class KeptSelection;
class StyledButton;
class ThemedLabel;

// The Actions tab of the state page: one store's actions of the focused
// app, newest first, with the selected one's detail and the dispatch
// editor. Its filter, selection, draft and message last while the tab is
// shown, also when the page switches to another store.
class ActionsView : public QWidget {
    Q_OBJECT
public:
    ActionsView(AppStore& store, const QString& storeName, QWidget* parent = nullptr);

    QString storeName() const;
    void setStoreName(const QString& name);

    ActionsModel* model() const { return model_; }
    QListView* list() const { return list_; }
    FilterBar* filterBar() const { return filter_; }
    CodeEditor* editor() const { return editor_; }
    StyledButton* dispatchButton() const { return dispatch_; }
    ThemedLabel* errorLabel() const { return error_; }
    ActionDetail* detail() const { return detail_; }
    KeptSelection* selection() const { return selection_; }
    QString draft() const { return draft_; }
    const std::optional<QString>& dispatchError() const { return dispatchError_; }
    bool showsEmptyNote() const;
    bool showsDetail() const;

    void dispatch();

    // An opening brace, two spaces and "type": "", a closing brace.
    static QString defaultDraft();

private:
    void refresh();

    AppStore& store_;
    ActionsModel* model_;
    FilterBar* filter_;
    QStackedWidget* listStack_;
    QListView* list_;
    CodeEditor* editor_;
    ThemedLabel* error_;
    StyledButton* dispatch_;
    QStackedWidget* detailStack_;
    ActionDetail* detail_;
    KeptSelection* selection_;
    QString draft_;
    std::optional<QString> dispatchError_;
};

} // namespace mirelto
