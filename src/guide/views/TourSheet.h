#pragma once

#include "navigation/Tool.h"
#include "guide/Tour.h"
#include "guide/views/TourArt.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>

#include <functional>

class QScrollArea;
class QHBoxLayout;

namespace mirelto {

class Defaults;
class GuideCenter;

// The page indicator of the tour: one capsule per page, the current one
// longer and in the accent; a click picks a page.
class TourIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TourIndicator(QWidget* parent = nullptr);
    void setPages(int count, int current);
    int count() const { return count_; }
    int current() const { return current_; }
    // Where capsule `index` lies.
    QRectF capsule(int index) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int count_ = 0;
    int current_ = 0;
};

// The first-run tour over the main window: six pages with a picture, a
// text, boxed points and the page's buttons; Skip, the last page's button
// and a tool button finish it.
class TourSheet : public QDialog {
    Q_OBJECT
public:
    TourSheet(GuideCenter& guide, Defaults& defaults, std::function<void(Tool)> onOpen,
              std::function<void(const QString&)> openSettingsTab, QWidget* parent = nullptr);

    int index() const { return index_; }
    // The page shown: the index clamped to the last page.
    int shownPage() const;
    void setIndex(int index);
    // Stores the tour as done and closes it.
    void finish();

    QAbstractButton* skipButton() const { return skip_; }
    StyledButton* backButton() const { return back_; }
    StyledButton* mainButton() const { return main_; }
    StyledButton* docsButton() const { return docs_; }
    StyledButton* settingsButton() const { return settings_; }
    StyledButton* toolButton() const { return tool_; }
    TourIndicator* indicator() const { return indicator_; }
    TourArt* art() const { return art_; }
    ThemedLabel* title() const { return title_; }
    QWidget* pointsBox() const { return box_; }

    static constexpr QSize kSize{660, 740};

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void clearFocusSoon();

    GuideCenter& guide_;
    Defaults& defaults_;
    std::function<void(Tool)> onOpen_;
    std::function<void(const QString&)> openSettingsTab_;
    int index_ = 0;
    QScrollArea* scroll_;
    QHBoxLayout* footer_;
    QAbstractButton* skip_;
    TourIndicator* indicator_;
    QPointer<StyledButton> back_;
    QPointer<StyledButton> main_;
    QPointer<StyledButton> docs_;
    QPointer<StyledButton> settings_;
    QPointer<StyledButton> tool_;
    QPointer<TourArt> art_;
    QPointer<ThemedLabel> title_;
    QPointer<QWidget> box_;
};

// Shows the tour over a window while the guide center asks for it, and sets
// the guide center's flag back when it is closed another way.
class TourPresenter : public QObject {
    Q_OBJECT
public:
    TourPresenter(GuideCenter& guide, Defaults& defaults, std::function<void(Tool)> onOpen,
                  std::function<void(const QString&)> openSettingsTab, QWidget* window);
    ~TourPresenter() override;

    TourSheet* sheet() const { return sheet_; }

private:
    void follow();

    GuideCenter& guide_;
    Defaults& defaults_;
    std::function<void(Tool)> onOpen_;
    std::function<void(const QString&)> openSettingsTab_;
    QWidget* window_;
    QPointer<TourSheet> sheet_;
};

} // namespace mirelto
