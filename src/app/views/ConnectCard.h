#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace mirelto {

class CopyButton;
class ThemedLabel;

// One setup card of the waiting pages: a tinted icon, a title and a copy
// button over the setup lines in a code block.
class ConnectCard : public QWidget {
    Q_OBJECT
public:
    ConnectCard(const QString& icon, std::function<QColor()> tint, const QString& title, const QStringList& lines,
                QWidget* parent = nullptr);

    QString title() const { return title_; }
    const QStringList& lines() const { return lines_; }
    CopyButton* copyButton() const { return copy_; }
    ThemedLabel* titleLabel() const { return titleLabel_; }

private:
    QString title_;
    QStringList lines_;
    CopyButton* copy_;
    ThemedLabel* titleLabel_;
};

} // namespace mirelto
