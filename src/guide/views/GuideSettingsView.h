#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;

namespace mirelto {

class GuideCenter;
class StyledButton;

// The settings page "Tips": idle tips and their delay, intro banners, the
// tutorial and bringing every tip back. It edits the guide center's
// settings, which store themselves.
class GuideSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit GuideSettingsView(GuideCenter& guide, QWidget* parent = nullptr);

    // The delays offered, in seconds, in order.
    static const std::vector<double>& delays();

    QCheckBox* tipsSwitch() const { return tips_; }
    QComboBox* delayPicker() const { return delay_; }
    QCheckBox* introsSwitch() const { return intros_; }
    StyledButton* tourButton() const { return tour_; }
    StyledButton* resetButton() const { return reset_; }
    // The check mark after "Show all tips again".
    QLabel* resetMark() const { return mark_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    GuideCenter& guide_;
    QCheckBox* tips_;
    QComboBox* delay_;
    QCheckBox* intros_;
    StyledButton* tour_;
    StyledButton* reset_;
    QLabel* mark_;
};

} // namespace mirelto
