#pragma once

#include <QWidget>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace mirelto {

class AppStore;
class CommandsModel;
class Defaults;
class GlassField;
class StyledButton;
class ThemedLabel;

// The commands page: the app's reload and developer menu, opening a link in
// the app with the recently opened ones, and the app's own commands drawn
// over their model.
class CommandsView : public QWidget {
    Q_OBJECT
public:
    CommandsView(AppStore& store, Defaults& defaults, QWidget* parent = nullptr);
    explicit CommandsView(AppStore& store, QWidget* parent = nullptr);

    CommandsModel* model() const { return model_; }
    ThemedLabel* notice() const { return notice_; }
    StyledButton* reloadButton() const { return reload_; }
    StyledButton* devMenuButton() const { return devMenu_; }
    GlassField* urlField() const { return url_; }
    StyledButton* openButton() const { return open_; }
    QList<QPushButton*> historyButtons() const;
    QListView* commandList() const { return list_; }
    bool showsEmptyHint() const;

private:
    void refreshHistory();
    void refreshFocus();

    CommandsModel* model_;
    ThemedLabel* notice_;
    StyledButton* reload_;
    StyledButton* devMenu_;
    GlassField* url_;
    StyledButton* open_;
    QWidget* history_;
    QVBoxLayout* historyColumn_;
    QStackedWidget* commands_;
    QListView* list_;
};

} // namespace mirelto
