#pragma once

#include "ui/ThemePalette.h"

#include <QAbstractButton>

#include <vector>

namespace mirelto {

class AppearanceSettings;

// The selectable card of one theme: a miniature of its palette (two split
// along the diagonal for the System theme) over its name. Picking it sets
// the theme.
class ThemeCard : public QAbstractButton {
    Q_OBJECT
public:
    ThemeCard(AppearanceSettings& appearance, const QString& id, const QString& name,
              std::vector<ThemePalette> palettes, QWidget* parent = nullptr);

    QString id() const { return id_; }
    bool selected() const;
    // The accent a palette is drawn with: the user's accent when one is set,
    // else the palette's own.
    QColor accentFor(const ThemePalette& palette) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppearanceSettings& appearance_;
    QString id_;
    QString name_;
    std::vector<ThemePalette> palettes_;
    bool keyboardFocus_ = false;
};

} // namespace mirelto
