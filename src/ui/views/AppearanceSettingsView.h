#pragma once

#include <QScrollArea>

#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace mirelto {

class AppIconThumb;
class AppearancePreview;
class AppearanceSettings;
class ColorWell;
class Row;
class SegmentedPills;
class Swatch;
class ThemeCard;
class ThemedLabel;

// The Appearance tab of the settings window. Every control writes its
// setting the moment it changes; there is no Apply. Any change of the
// settings (from here, Reset or the desktop's dark mode) brings every
// control, label and preview up to date at once.
class AppearanceSettingsView : public QScrollArea {
    Q_OBJECT
public:
    explicit AppearanceSettingsView(AppearanceSettings& appearance, int columns = 5, QWidget* parent = nullptr);

    // The labels beside the sliders.
    static QString textSizeLabel(double textScale);
    static QString radiusLabel(double radius);
    // The text of a code-font entry and whether it counts as installed.
    static QString monoFontEntry(const QString& choice, bool* installed = nullptr);

    QPushButton* resetButton() const { return reset_; }
    const std::vector<ThemeCard*>& themeCards() const { return cards_; }
    Swatch* defaultSwatch() const { return defaultSwatch_; }
    const std::vector<Swatch*>& presetSwatches() const { return presets_; }
    ColorWell* colorWell() const { return well_; }
    QLabel* hexLabel() const;
    const std::vector<AppIconThumb*>& iconThumbs() const { return thumbs_; }
    SegmentedPills* densityPicker() const { return density_; }
    QSlider* textScaleSlider() const { return textScale_; }
    QLabel* textScaleValue() const;
    QSlider* radiusSlider() const { return radius_; }
    QLabel* radiusValue() const;
    QComboBox* monoFontPicker() const { return monoFont_; }
    SegmentedPills* timeFormatPicker() const { return hour12_; }
    QLabel* timeFormatHint() const;
    QCheckBox* millisecondsSwitch() const { return showMs_; }
    QCheckBox* altRowsSwitch() const { return altRows_; }
    QCheckBox* glowSwitch() const { return glow_; }
    QComboBox* languagePicker() const { return language_; }
    AppearancePreview* preview() const { return preview_; }

    // Takes a colour from the colour well: stores it as the accent unless it
    // cannot be expressed in sRGB.
    void pickColor(const QColor& color);

public Q_SLOTS:
    void refresh();

private:
    QWidget* section(const QString& title, QWidget* content);
    QWidget* buildHeader();
    QWidget* buildThemes(int columns);
    QWidget* buildAccent();
    QWidget* buildIcons();
    QWidget* buildLayoutGroup();
    QWidget* buildDetailsGroup();
    QWidget* buildLanguageGroup();

    AppearanceSettings& appearance_;
    QWidget* page_ = nullptr;
    QPushButton* reset_ = nullptr;
    std::vector<ThemeCard*> cards_;
    Swatch* defaultSwatch_ = nullptr;
    std::vector<Swatch*> presets_;
    ColorWell* well_ = nullptr;
    ThemedLabel* hex_ = nullptr;
    std::vector<AppIconThumb*> thumbs_;
    SegmentedPills* density_ = nullptr;
    QSlider* textScale_ = nullptr;
    ThemedLabel* textScaleValue_ = nullptr;
    QSlider* radius_ = nullptr;
    ThemedLabel* radiusValue_ = nullptr;
    QComboBox* monoFont_ = nullptr;
    SegmentedPills* hour12_ = nullptr;
    Row* timeRow_ = nullptr;
    QCheckBox* showMs_ = nullptr;
    QCheckBox* altRows_ = nullptr;
    QCheckBox* glow_ = nullptr;
    QComboBox* language_ = nullptr;
    AppearancePreview* preview_ = nullptr;
};

} // namespace mirelto
