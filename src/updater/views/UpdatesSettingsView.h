#pragma once

#include <QDateTime>
#include <QWidget>

class QCheckBox;

namespace mirelto {

class StyledButton;
class Telemetry;
class Updater;
class WrappedText;

// The settings page "updates": the status with "Check now" or "Update…",
// the automatic check and installation, the running version's notes, a note
// on verification and the usage-statistics switch.
class UpdatesSettingsView : public QWidget {
    Q_OBJECT
public:
    UpdatesSettingsView(Updater& updater, Telemetry& telemetry, QWidget* parent = nullptr);

    // The status line for the updater's state.
    static QString status(const Updater& updater);
    // A last-check time in the system locale: abbreviated date, short time.
    static QString checkedAt(const QDateTime& when);

    WrappedText* statusLine() const { return status_; }
    StyledButton* actionButton() const { return action_; }
    QCheckBox* autoCheckSwitch() const { return autoCheck_; }
    QCheckBox* autoInstallSwitch() const { return autoInstall_; }
    QCheckBox* statisticsSwitch() const { return statistics_; }
    StyledButton* showNotesButton() const { return show_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    Updater& updater_;
    Telemetry& telemetry_;
    WrappedText* status_;
    StyledButton* action_;
    QCheckBox* autoCheck_;
    QCheckBox* autoInstall_;
    QCheckBox* statistics_;
    StyledButton* show_;
};

} // namespace mirelto
