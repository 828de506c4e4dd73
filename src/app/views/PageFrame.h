#pragma once

#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace mirelto {

class GlassCard;
class ThemedLabel;

// The frame of a page of the main window: a header row with the page's icon
// and title, a slot for the window's toolbar actions and one for the page's
// own actions, and the content on a glass card below.
class PageFrame : public QWidget {
    Q_OBJECT
public:
    PageFrame(const QString& title, const QString& icon, QWidget* parent = nullptr);

    QString title() const { return title_; }
    // The content takes the whole card.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // Controls of the whole window, left of the page's actions.
    QHBoxLayout* globalActions() const { return global_; }
    QHBoxLayout* actions() const { return actions_; }

private:
    QString title_;
    GlassCard* card_;
    QVBoxLayout* cardLayout_;
    QWidget* content_ = nullptr;
    QHBoxLayout* global_;
    QHBoxLayout* actions_;
};

} // namespace mirelto
