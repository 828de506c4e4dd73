#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>

class QTimer;

namespace mirelto {

class StyledButton;
class Updater;

// The chip at the foot of the sidebar: shown while an update waits and its
// sheet is closed; pressing it opens the sheet.
class UpdateChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit UpdateChip(Updater& updater, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    Updater& updater_;
};

// One capsule of the status: a symbol (or the spinner) and a text in a colour.
class StatusCapsule : public QAbstractButton {
    Q_OBJECT
public:
    explicit StatusCapsule(QWidget* parent = nullptr);

    // An empty symbol draws the spinner.
    void show(const QString& symbol, const QString& text, std::function<QColor()> color, bool pressable);
    QString symbol() const { return symbol_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    std::function<QColor()> color_;
    QTimer* spin_;
};

// The About window's update status: checking, an update to install, up to
// date, or a button that checks.
class UpdateStatusCapsule : public QWidget {
    Q_OBJECT
public:
    explicit UpdateStatusCapsule(Updater& updater, QWidget* parent = nullptr);

    StatusCapsule* capsule() const { return capsule_; }
    StyledButton* updateButton() const { return update_; }

    // Brings forward the window "Update … available" shows the update in;
    // the application hands it in (its main window), else nothing comes forward.
    void setShowWindow(std::function<void()> show) { showWindow_ = std::move(show); }

private:
    void refresh();

    Updater& updater_;
    StatusCapsule* capsule_;
    StyledButton* update_;
    std::function<void()> showWindow_;
};

} // namespace mirelto
