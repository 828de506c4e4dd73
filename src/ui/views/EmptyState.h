#pragma once

#include "ui/views/ThemedLabel.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace mirelto {

// What a panel shows when it has nothing to show: an illustration (or an
// icon on a soft disc) over a title and a hint, centred in the space offered.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QString& icon, const QString& title, const QString& hint,
               std::optional<QString> art = std::nullopt, QWidget* parent = nullptr);

    // The illustration name for an art name and a title (already translated).
    static std::optional<QString> resolvedArt(const std::optional<QString>& art, const QString& title);
    // The width an illustration is shown at.
    static double pictureWidth(const QString& picture);

    // Makes the picture for an illustration name at a width, or null when no
    // picture of that name ships. The pictures live above this folder, so the
    // application hands in their maker before its first window; without one
    // every empty state shows its icon.
    using PictureMaker = std::function<QWidget*(const QString& picture, double width, QWidget* parent)>;
    static void setPictureMaker(PictureMaker maker);

    std::optional<QString> resolvedArt() const { return resolvedArt(art_, title_); }
    bool compact() const;
    // The picture shown, or none when the icon is shown.
    QWidget* illustration() const { return illustration_; }
    ThemedLabel* titleLabel() const { return titleLabel_; }
    ThemedLabel* hintLabel() const { return hintLabel_; }
    int spacing() const;

private:
    QString icon_;
    QString title_;
    QString hint_;
    std::optional<QString> art_;
    QWidget* illustration_ = nullptr;
    ThemedLabel* titleLabel_ = nullptr;
    ThemedLabel* hintLabel_ = nullptr;
};

// An empty state without a hint.
class EmptyNote : public EmptyState {
    Q_OBJECT
public:
    EmptyNote(const QString& text, const QString& icon, std::optional<QString> art = std::nullopt,
              QWidget* parent = nullptr);
};

} // namespace mirelto
