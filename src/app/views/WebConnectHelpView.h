#pragma once

#include "app/views/ConnectHelpView.h"

namespace mirelto {

// The waiting page of web mode: how to add the browser kit to a web app.
class WebConnectHelpView : public ConnectHelpView {
    Q_OBJECT
public:
    explicit WebConnectHelpView(AppStore& store, QWidget* parent = nullptr);

    ThemedLabel* noteLabel() const { return note_; }

private:
    ThemedLabel* note_ = nullptr;
};

} // namespace mirelto
