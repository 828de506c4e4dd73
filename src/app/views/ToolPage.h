#pragma once

#include <QWidget>

class QVBoxLayout;

namespace mirelto {

class GlassCard;
class ToolHeader;

// The frame of every page of the main window: a `ToolHeader` above the
// page's content, which fills a glass card over the rest of the column.
class ToolPage : public QWidget {
    Q_OBJECT
public:
    ToolPage(const QString& title, const QString& icon, QWidget* globalActions, QWidget* parent = nullptr);

    ToolHeader* header() const { return header_; }
    GlassCard* card() const { return card_; }
    // Replaces the content; the page takes it over.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

private:
    ToolHeader* header_;
    GlassCard* card_;
    QVBoxLayout* cardLayout_;
    QWidget* content_ = nullptr;
};

} // namespace mirelto
