#pragma once

#include "ui/views/GlassCard.h"
#include "ui/views/InsetBox.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <vector>

namespace mirelto {

class StyledButton;
class Updater;

// A small capsule of text in the features header.
class FeatureChip : public QWidget {
    Q_OBJECT
public:
    explicit FeatureChip(const QString& text, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// One feature: its symbol in a tinted square, an optional mock-up, the
// title and the text at the foot.
class FeatureCard : public GlassCard {
    Q_OBJECT
public:
    using Tint = std::function<QColor()>;
    FeatureCard(const QString& icon, Tint tint, const QString& title, const QString& text, QWidget* extra = nullptr,
                QWidget* parent = nullptr);
    QString title() const { return title_; }

private:
    QString title_;
};

// Coloured runs of monospaced text on one line.
class RunLine : public QWidget {
    Q_OBJECT
public:
    struct Run {
        QString text;
        std::function<QColor()> color;
    };
    explicit RunLine(std::vector<Run> runs, QWidget* parent = nullptr);
    QString plain() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Run> runs_;
};

// Three request rows as the network table shows them.
class MiniRequests : public InsetBox {
    Q_OBJECT
public:
    explicit MiniRequests(QWidget* parent = nullptr);
};

// Bars of the given heights (fractions of the whole), bottom-aligned.
class MiniBars : public QWidget {
    Q_OBJECT
public:
    explicit MiniBars(std::vector<double> values, QWidget* parent = nullptr);
    const std::vector<double>& values() const { return values_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> values_;
};

// A question to an agent and the tool call that answers it.
class MiniTerminal : public InsetBox {
    Q_OBJECT
public:
    explicit MiniTerminal(QWidget* parent = nullptr);
};

// The features window: a still overview of what the application does.
class FeaturesView : public QWidget {
    Q_OBJECT
public:
    explicit FeaturesView(Updater& updater, QWidget* parent = nullptr);

    // The first two dotted parts of a version ("2.3.1" gives "2.3").
    static QString shortVersion(const QString& version);

    const std::vector<FeatureCard*>& cards() const { return cards_; }
    const std::vector<FeatureChip*>& chips() const { return chips_; }
    // GitHub, Documentation, What's new.
    const std::vector<StyledButton*>& buttons() const { return buttons_; }

private:
    QWidget* header();
    FeatureCard* card(const QString& icon, FeatureCard::Tint tint, const QString& title, const QString& text,
                      QWidget* extra = nullptr);

    Updater& updater_;
    std::vector<FeatureCard*> cards_;
    std::vector<FeatureChip*> chips_;
    std::vector<StyledButton*> buttons_;
};

} // namespace mirelto
