#pragma once

#include "utilities/JWT.h"

#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;

namespace mirelto {

class CodeBox;
class MiniTag;
class ThemedLabel;
class UtilityOutput;

// The JWT decoder: the pasted token's header and payload as indented JSON and
// its expiry, issue and not-before times. The token lives in this view only:
// it is never stored, written to a file or logged.
class JWTTool : public QWidget {
    Q_OBJECT
public:
    explicit JWTTool(QWidget* parent = nullptr);

    CodeBox* token() const { return token_; }
    ThemedLabel* hint() const { return hint_; }
    ThemedLabel* error() const { return error_; }
    QLabel* stateTag() const { return state_; }
    ThemedLabel* claims() const { return claims_; }
    UtilityOutput* header() const { return header_; }
    UtilityOutput* payload() const { return payload_; }
    // Abbreviated date and time with seconds, in the system's locale and zone.
    static QString dateText(const QDateTime& date);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void showState();

    std::optional<JWTParts> parts_;
    CodeBox* token_;
    QStackedWidget* result_;
    ThemedLabel* hint_;
    ThemedLabel* error_;
    QWidget* decoded_;
    QLabel* state_;
    ThemedLabel* claims_;
    UtilityOutput* header_;
    UtilityOutput* payload_;
};

} // namespace mirelto
