/*
 * Shows a password estimate as a row of lit segments with a hint beside it. setStrength() stores a
 * new estimate, and refresh() hands its score to the segments and its text and colour to the hint.
 * A theme change runs refresh() on the stored estimate, so nothing is scored again.
 */
#include "account/views/PasswordStrengthBar.h"

#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace mirelto {

class PasswordStrengthBar::Segments : public QWidget {
public:
    explicit Segments(QWidget* parent) : QWidget(parent) { setFixedSize(120, 4); }
    int score = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        constexpr double gap = 3;
        // Four segments and three gaps fill the width: (120 - 9) / 4 = 27.75, so the second starts
        // at 30.75 and the last at 92.25.
        const double width = (this->width() - 3 * gap) / 4;
        const int lit = litSegments(score);
        QColor unlit = Theme::fg();
        unlit.setAlphaF(GlassPaint::dark() ? 0.08f : 0.1f);
        for (int i = 0; i < 4; ++i) {
            // Lit segments share the colour of the whole score: a score of 3 gives three in the
            // accent colour and one unlit.
            p.setBrush(i < lit ? litColor(score) : unlit);
            const QRectF r(i * (width + gap), 0, width, height());
            p.drawRoundedRect(r, height() / 2.0, height() / 2.0);
        }
    }
};

PasswordStrengthBar::PasswordStrengthBar(QWidget* parent)
    : QWidget(parent), strength_(PasswordStrength::evaluate({})), segments_(new Segments(this)), hint_(new QLabel(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(segments_, 0, Qt::AlignVCenter);
    row->addWidget(hint_, 0, Qt::AlignVCenter);
    hint_->setTextFormat(Qt::PlainText);
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &PasswordStrengthBar::refresh);
    refresh();
}

void PasswordStrengthBar::setStrength(const PasswordStrength& strength)
{
    if (strength_ == strength)
        return;
    strength_ = strength;
    refresh();
}

int PasswordStrengthBar::litSegments(int score)
{
    // Scores 0 and 1 both light one segment, so the bar is not blank for the weakest password;
    // higher scores stop at 4.
    return score <= 1 ? 1 : std::min(score, 4);
}

QColor PasswordStrengthBar::litColor(int score)
{
    switch (score) {
    case 4:
        return Theme::green();
    case 3:
        return Theme::accent();
    case 2:
        return Theme::orange();
    default:
        return Theme::red();
    }
}

QColor PasswordStrengthBar::hintColor(const PasswordStrength& strength)
{
    return strength.acceptable() ? Theme::secondaryText() : litColor(strength.score);
}

void PasswordStrengthBar::refresh()
{
    segments_->score = strength_.score;
    // The score is a plain field, so the repaint has to be requested.
    segments_->update();
    hint_->setText(strength_.hint());
    hint_->setFont(Theme::systemFont(10));
    QPalette pal = hint_->palette();
    pal.setColor(QPalette::WindowText, hintColor(strength_));
    hint_->setPalette(pal);
}

} // namespace mirelto
