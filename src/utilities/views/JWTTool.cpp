/*
 * Decodes a pasted token at each edit and shows one of three pages: a hint for blank text, an
 * error for text that does not decode, or the token's times, header and payload. refresh keeps the
 * decoded token in parts_, which is set only while the decoded page is in use. showState reads
 * parts_ without a check, so its callers make sure of it first. paintEvent calls showState again
 * on redraws, which lets the tag turn to expired without an edit.
 */
#include "utilities/views/JWTTool.h"

#include "localisation/FeatureStrings.h"
#include "localisation/SystemDates.h"
#include "ui/Theme.h"
#include "ui/views/CodeBox.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/ThemedLabel.h"
#include "utilities/JSONTool.h"
#include "utilities/JWT.h"
#include "utilities/views/UtilityOutput.h"
#include "utilities/views/UtilityParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirelto {

JWTTool::JWTTool(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new SectionLabel(BL::t("Token", "Токен"), this));
    // The beginning of a token whose header names HS256 and JWT.
    token_ = UtilityParts::input(QStringLiteral("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9…"), 90, this);
    token_->setFixedHeight(90);
    column->addWidget(token_);
    result_ = new QStackedWidget(this);
    hint_ = new ThemedLabel(BL::t("Paste a JWT to see its header and payload. The signature is not verified.",
                                  "Вставьте JWT, чтобы увидеть заголовок и данные. Подпись не проверяется."),
                            ThemedLabel::secondary(), [] { return Theme::systemFont(12); }, result_);
    hint_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hint_->setWordWrap(true);
    error_ = new ThemedLabel(QString(), [] { return Theme::red(); }, [] { return Theme::systemFont(12.5); }, result_);
    error_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    error_->setWordWrap(true);
    decoded_ = new QWidget(result_);
    auto* decodedColumn = new QVBoxLayout(decoded_);
    decodedColumn->setContentsMargins(0, 0, 0, 0);
    decodedColumn->setSpacing(10);
    auto* claimsRow = new QHBoxLayout;
    claimsRow->setSpacing(8);
    state_ = new QLabel(decoded_);
    state_->setFont(Theme::monoFont(10, QFont::DemiBold));
    state_->setFixedHeight(16);
    claimsRow->addWidget(state_);
    claims_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(12); }, decoded_);
    // The line is markup, so refresh escapes each date text before joining them.
    claims_->setTextFormat(Qt::RichText);
    // Three dates are wider than a narrow tool: the row wraps.
    claims_->setWordWrap(true);
    claimsRow->addWidget(claims_, 1);
    decodedColumn->addLayout(claimsRow);
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(10);
    header_ = new UtilityOutput(BL::t("Header", "Заголовок"), decoded_);
    // The header keeps to at most 320 pixels and has no stretch; the payload takes the rest of the
    // row.
    header_->setMaximumWidth(320);
    payload_ = new UtilityOutput(BL::t("Payload", "Данные"), decoded_);
    boxes->addWidget(header_, 0, Qt::AlignTop);
    boxes->addWidget(payload_, 1, Qt::AlignTop);
    decodedColumn->addLayout(boxes, 1);
    result_->addWidget(hint_);
    result_->addWidget(error_);
    result_->addWidget(decoded_);
    column->addWidget(result_, 1);
    connect(token_, &CodeBox::textEdited, this, &JWTTool::refresh);
    refresh();
}

QString JWTTool::dateText(const QDateTime& date)
{
    return SystemDates::format(date, SystemDates::Style::abbreviated, SystemDates::Style::abbreviated);
}

void JWTTool::paintEvent(QPaintEvent* event)
{
    // The expiry is judged again at each redraw, with no timer.
    if (parts_ && result_->currentWidget() == decoded_)
        showState();
    QWidget::paintEvent(event);
}

void JWTTool::refresh()
{
    // White space around a pasted token is dropped, and text made only of it counts as empty.
    const QString text = token_->text().trimmed();
    // Cleared before the early returns, so neither the hint nor the error page leaves an older
    // token behind for paintEvent to judge.
    parts_.reset();
    if (text.isEmpty()) {
        result_->setCurrentWidget(hint_);
        return;
    }
    const auto decoded = JWT::decode(text);
    if (const auto* failure = std::get_if<JWT::Failure>(&decoded)) {
        error_->setText(JWT::message(*failure));
        result_->setCurrentWidget(error_);
        return;
    }
    // The token is copied into the member because `decoded` ends with this call, while paintEvent
    // needs the parts later. It must be set before showState reads it.
    parts_ = std::get<JWTParts>(decoded);
    const JWTParts& parts = *parts_;
    showState();
    QStringList texts;
    // Each time is optional and adds its text only when present; a token with none of them leaves
    // the line empty.
    if (const auto exp = parts.expires()) {
        const QString d = dateText(*exp);
        // The two-argument arg fills both markers in one pass, so a percent sign in the date text
        // is not taken for a marker. The expiry gets the main text colour, to stand out from the
        // secondary colour of the others.
        texts << QStringLiteral("<span style=\"color:%1\">%2</span>")
                      .arg(Theme::text().name(),
                           BL::t(L10nText::of("expires {1}", d), L10nText::of("истекает {1}", d)).toHtmlEscaped());
    }
    if (const auto iat = parts.issued()) {
        const QString d = dateText(*iat);
        texts << BL::t(L10nText::of("issued {1}", d), L10nText::of("выдан {1}", d)).toHtmlEscaped();
    }
    if (const auto nbf = parts.notBefore())
        texts << (QStringLiteral("nbf ") + dateText(*nbf)).toHtmlEscaped();
    claims_->setText(texts.join(QStringLiteral("&nbsp;&nbsp;")));
    header_->setResult({JSONTool::pretty(parts.header), false});
    payload_->setResult({JSONTool::pretty(parts.payload), false});
    // The page is switched last, when its widgets already hold the new token's values.
    result_->setCurrentWidget(decoded_);
}

// Requires parts_ to be set. The expiry is judged against the current UTC time at each call.
void JWTTool::showState()
{
    QString word;
    QColor color;
    switch (parts_->state(QDateTime::currentDateTimeUtc())) {
    case JWTParts::State::noExpiry:
        word = BL::t("no exp", "без exp");
        color = Theme::secondaryText();
        break;
    case JWTParts::State::expired:
        word = BL::t("expired", "истек");
        color = Theme::red();
        break;
    case JWTParts::State::valid:
        word = BL::t("valid", "действует");
        color = Theme::green();
        break;
    }
    // paintEvent calls this while drawing, and setting the text or style asks for another redraw,
    // so an unchanged word must end here or the redraws would go on without end. The label starts
    // empty, so the first call passes.
    if (state_->text() == word)
        return;
    state_->setText(word);
    QColor fill = color;
    // The background is the word's colour at 12 percent opacity. HexArgb is needed to write it,
    // since the plain name of a colour leaves out its alpha.
    fill.setAlphaF(0.12f);
    state_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; padding: 0 5px; }")
                              .arg(color.name(), fill.name(QColor::HexArgb)));
}

} // namespace mirelto
