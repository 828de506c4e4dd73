#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QProgressBar;

namespace mirelto {

class ElidedLabel;
class NotesBox;
class StyledButton;
class ThemedLabel;
class Updater;

// The sheet that offers an available update and shows its installation:
// everything it shows is the updater's published state.
class UpdateSheet : public QDialog {
    Q_OBJECT
public:
    explicit UpdateSheet(Updater& updater, QWidget* parent = nullptr);

    ElidedLabel* line() const { return line_; }
    NotesBox* notes() const { return notes_; }
    QWidget* progressRow() const { return progressRow_; }
    QProgressBar* progress() const { return progress_; }
    ThemedLabel* bytes() const { return bytes_; }
    QWidget* errorRow() const { return errorRow_; }
    ThemedLabel* errorText() const { return errorText_; }
    QCheckBox* autoInstall() const { return autoInstall_; }
    StyledButton* skipButton() const { return skip_; }
    StyledButton* laterButton() const { return later_; }
    StyledButton* mainButton() const { return main_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    Updater& updater_;
    ElidedLabel* line_;
    NotesBox* notes_;
    QWidget* progressRow_;
    QProgressBar* progress_;
    ThemedLabel* bytes_;
    QWidget* errorRow_;
    ThemedLabel* errorText_;
    QCheckBox* autoInstall_;
    StyledButton* skip_;
    StyledButton* later_;
    StyledButton* main_;
};

// The release notes waiting in `Updater::whatsNew`.
class WhatsNewSheet : public QDialog {
    Q_OBJECT
public:
    explicit WhatsNewSheet(Updater& updater, QWidget* parent = nullptr);

    ElidedLabel* title() const { return title_; }
    NotesBox* notes() const { return notes_; }
    StyledButton* continueButton() const { return continue_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    Updater& updater_;
    QWidget* header_;
    ElidedLabel* title_;
    NotesBox* notes_;
    StyledButton* continue_;
};

// Presents the two sheets over the main window while the updater asks for
// them, and sets the updater's fields back when they close.
class UpdatePresenter : public QObject {
    Q_OBJECT
public:
    UpdatePresenter(Updater& updater, QWidget* window);
    ~UpdatePresenter() override;

    UpdateSheet* updateSheet() const { return update_; }
    WhatsNewSheet* whatsNewSheet() const { return whatsNew_; }

private:
    void follow();

    Updater& updater_;
    QWidget* window_;
    QPointer<UpdateSheet> update_;
    QPointer<WhatsNewSheet> whatsNew_;
};

} // namespace mirelto
