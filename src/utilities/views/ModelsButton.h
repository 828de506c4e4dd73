#pragma once

#include "ui/views/StyledButton.h"

#include <QPointer>

namespace mirelto {

class ModelsSheet;

// "Models" in a body viewer's header: opens the models sheet over the
// window for the body text as received.
class ModelsButton : public StyledButton {
    Q_OBJECT
public:
    explicit ModelsButton(QWidget* parent = nullptr);

    void setJson(const QString& json) { json_ = json; }
    const QString& json() const { return json_; }
    // The open sheet, or null.
    ModelsSheet* sheet() const;
    void open();

private:
    QString json_;
    QPointer<ModelsSheet> sheet_;
};

} // namespace mirelto
