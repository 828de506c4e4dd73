#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace mirelto {

class ThemedLabel;

// The header row of a page: the page's icon and title (always shown in full),
// a middle slot right after the title, the window's toolbar actions and the
// page's own controls at the trailing end. Its empty parts move the window.
class ToolHeader : public QWidget {
    Q_OBJECT
public:
    // `globalActions` (may be null) sits between the spacer and the page's
    // actions; the header takes it over.
    ToolHeader(const QString& title, const QString& icon, QWidget* globalActions, QWidget* parent = nullptr);

    static constexpr int kHeight = 52;

    QString title() const { return title_; }
    ThemedLabel* titleLabel() const { return titleLabel_; }
    QLabel* iconLabel() const { return iconLabel_; }
    QWidget* globalActions() const { return global_; }
    // Views placed right after the title; they give way before the title.
    QHBoxLayout* middle() const { return middle_; }
    QHBoxLayout* actions() const { return actions_; }

private:
    void paintIcon();

    QString title_;
    QString icon_;
    QLabel* iconLabel_;
    ThemedLabel* titleLabel_;
    QWidget* global_;
    QHBoxLayout* middle_;
    QHBoxLayout* actions_;
};

} // namespace mirelto
