#pragma once

#include <QWidget>

class QListWidget;
class QMenu;

namespace mirelto {

class AppStore;
class CodeEditor;
class Defaults;
class GlassField;
class PushModel;
class SegmentedPills;
class Spinner;
class StyledButton;
class ThemedLabel;

// The push page: a test push to the app's handlers or through the system,
// fed from the app's samples, two examples and the recently sent payloads;
// and deep links opened inside the app, with the ones opened before.
class PushView : public QWidget {
    Q_OBJECT
public:
    PushView(AppStore& store, Defaults& defaults, QWidget* parent = nullptr);
    explicit PushView(AppStore& store, QWidget* parent = nullptr);

    PushModel* model() const { return model_; }
    SegmentedPills* modePicker() const { return mode_; }
    ThemedLabel* explanation() const { return explanation_; }
    StyledButton* samplesButton() const { return samples_; }
    QMenu* samplesMenu() const { return menu_; }
    ThemedLabel* samplesHint() const { return hint_; }
    CodeEditor* editor() const { return editor_; }
    StyledButton* sendButton() const { return send_; }
    Spinner* spinner() const { return spinner_; }
    ThemedLabel* noteLabel() const { return note_; }
    ThemedLabel* targetLabel() const { return target_; }
    GlassField* linkField() const { return link_; }
    StyledButton* openButton() const { return open_; }
    QListWidget* linkList() const { return links_; }

private:
    void fillMenu();
    void refresh();
    void refreshLinks();

    PushModel* model_;
    SegmentedPills* mode_;
    ThemedLabel* explanation_;
    StyledButton* samples_;
    QMenu* menu_;
    ThemedLabel* hint_;
    CodeEditor* editor_;
    StyledButton* send_;
    Spinner* spinner_;
    ThemedLabel* note_;
    ThemedLabel* target_;
    GlassField* link_;
    StyledButton* open_;
    QListWidget* links_;
};

} // namespace mirelto
